import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { scanSessionActions as A } from './scanSessionManagerSlice';
import { SessionOutageStatusLine } from './SessionOutageStatusLine';
import { sessionOutagesFor } from './sessionOutages';
import { ASSESSMENT, makeSerializedMatrix, SESSION_A } from './testing/fixtures';
import { createWorkspaceHarness } from './testing/workspaceHarness';

function drawn() {
  const harness = createWorkspaceHarness();
  harness.store.dispatch(A.setSessionID(SESSION_A.session_id));
  harness.store.dispatch(A.setPatientID(SESSION_A.patient_id));
  harness.store.dispatch(A.setClinicID(SESSION_A.clinic_id));
  harness.store.dispatch(A.setAssessmentDetails(ASSESSMENT));
  render(<SessionOutageStatusLine />, { wrapper: harness.Wrapper });
  return { ...harness, outages: sessionOutagesFor(harness.store), status: () => ({ textContent: lines() }) };
}

/** The status's lines, without their icons. */
function lines(): string {
  const status = screen.getByRole('status', { name: 'Session status' });
  return [...status.querySelectorAll('p')].map((line) => line.lastElementChild?.textContent).join(' | ');
}

describe('the session status line', () => {
  it('says what waits for the server while it is away, counting as the queue changes, and goes when it answers', () => {
    const { store, outages, status } = drawn();
    expect(status().textContent).toBe('');
    act(() => void outages.serverUnanswered('scans'));
    expect(status().textContent).toBe('The server is not answering. Scans taken now are kept here and sent when it answers again.');
    act(() => store.dispatch(A.saveCompletedScan(makeSerializedMatrix())));
    expect(status().textContent).toBe('The server is not answering. 1 scan is kept here and will be sent when it answers again.');
    act(() => {
      store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 2 })));
      store.dispatch(A.addTagToScan({ scan_id: store.getState()['scan-session-manager'].unuploaded_scan_refs[0].scan_id, tag: 'Resting' }));
    });
    expect(status().textContent).toBe('The server is not answering. 2 scans and 1 tag are kept here and will be sent when it answers again.');
    act(() => outages.serverAnswered());
    expect(status().textContent).toBe('');
  });

  it('says the device is missing while live scanning looks for it, and nothing once it is back', () => {
    const { store, outages, status } = drawn();
    act(() => {
      store.dispatch(A.setShouldStartNewScans(true));
      outages.deviceNotFound();
    });
    expect(status().textContent).toBe('The Kestrin device is not connected. Plug it in and turn it on: scanning goes on by itself once it is found.');
    // Paused, nothing looks for the device, so nothing is claimed about it.
    act(() => store.dispatch(A.setShouldStartNewScans(false)));
    expect(status().textContent).toBe('');
    act(() => {
      store.dispatch(A.setShouldStartNewScans(true));
      outages.deviceAnswered();
    });
    expect(status().textContent).toBe('');
  });
});
