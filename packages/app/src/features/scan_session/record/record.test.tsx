import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A } from '../scanSessionManagerSlice';
import { SESSION_A } from '../testing/fixtures';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { readHeartRate } from './ScanSessionBiometrics';
import { ScanSessionControls } from './ScanSessionControls';
import { ScanSessionNotes } from './ScanSessionNotes';
import { toScansTableRow } from './scansTableRows';
import { UNSENT_WORK_EVENT_FIELD, warnBeforeLosingQueuedScans } from '../warnBeforeLosingQueuedScans';
import { pageHoldsUnsentWork } from '../../../utils/unsentWork';

describe('scans table rows', () => {
  it.each([
    ['no tag list', undefined, 'None'],
    ['two tags in the order accepted', ['Baseline', 'After treatment'], 'Baseline, After treatment'],
    ['a name borne twice', ['Baseline', 'Baseline'], 'Baseline, Baseline'],
  ])('shows a scan with %s', (_, tags, shown) => {
    const row = toScansTableRow({ scan_id: 'id', scan_index: 2, scan_finish_time: 0, uploaded: true, tags });
    expect(row).toMatchObject({ scan_index: '2', scan_number: '3', tags: shown, uploaded: 'Yes' });
  });
});

describe('heart rate', () => {
  it.each([
    [72.5, 72.5],
    ['72.5', 72.5],
    ['80 bpm', 80],
  ])('reads %j as %d beats per minute', (typed, bpm) => {
    expect(readHeartRate(typed)).toEqual({ bpm });
  });
  it.each(['', 'fast', undefined])('refuses %j', (typed) => {
    expect(() => readHeartRate(typed)).toThrow('Failed to parse biometric value from form!');
  });
});

function sessionHarness(notes?: string) {
  const harness = createWorkspaceHarness();
  harness.store.dispatch(A.setSessionID(SESSION_A.session_id));
  if (notes !== undefined) harness.store.dispatch(A.setScanNotes(notes));
  harness.procedures['scan_sessions.set_notes'] = vi.fn(async () => undefined);
  return harness;
}

describe('session notes', () => {
  it.each([
    ['exactly 1,024 characters', 'n'.repeat(1024), 'Successfully updated notes for session!'],
    ['1,025 characters', 'n'.repeat(1025), 'Form has errors'],
    ['a broken character pasted in', `half an emoji: ${'😀'.charAt(0)}`, 'Form has errors'],
    ['whole emoji', '😀 and 👍🏽', 'Successfully updated notes for session!'],
  ])('saves or refuses %s', async (_, text, toast) => {
    const harness = sessionHarness();
    render(<ScanSessionNotes />, { wrapper: harness.Wrapper });
    fireEvent.change(screen.getByLabelText('Scan Session Notes'), { target: { value: text } });
    await act(async () => screen.getByRole('button', { name: /Save Notes/ }).click());
    expect(harness.toastTexts()).toEqual([toast]);
    expect(harness.procedures['scan_sessions.set_notes']).toHaveBeenCalledTimes(toast === 'Form has errors' ? 0 : 1);
  });

  it.each([
    ['without notes', undefined, 'Failed to extract notes from form!'],
    ['with notes, saving them again', 'Earlier notes', 'Successfully updated notes for session!'],
  ])('when the field is never touched %s', async (_, notes, toast) => {
    const harness = sessionHarness(notes);
    render(<ScanSessionNotes />, { wrapper: harness.Wrapper });
    await act(async () => screen.getByRole('button', { name: /Save Notes/ }).click());
    expect(harness.toastTexts()).toEqual([toast]);
  });
});

describe('typed session notes that were not saved', () => {
  it.each([
    ['the web build', 'web', 'This session has session notes that were not saved. If you close Quorvane now, they are lost.'],
    ['the desktop build', 'native', 'This session has session notes that were not saved. The session notes are lost if you close now.'],
  ])('make closing the window ask first in %s, until they are saved', async (_, environment, question) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', environment);
    const harness = sessionHarness('Earlier notes');
    const target = new EventTarget();
    const stop = warnBeforeLosingQueuedScans(harness.store, target as unknown as Window);
    const close = () => {
      const event = new Event('beforeunload', { cancelable: true }) as Event & Record<string, unknown>;
      target.dispatchEvent(event);
      return event.defaultPrevented ? event[UNSENT_WORK_EVENT_FIELD] : undefined;
    };
    const view = render(<ScanSessionNotes />, { wrapper: harness.Wrapper });
    expect(close()).toBeUndefined();
    fireEvent.change(screen.getByLabelText('Scan Session Notes'), { target: { value: 'Earlier notes, and the patient felt dizzy' } });
    expect(close()).toBe(question);
    expect(pageHoldsUnsentWork()).toBe(true);
    await act(async () => screen.getByRole('button', { name: /Save Notes/ }).click());
    expect(harness.toastTexts()).toEqual(['Successfully updated notes for session!']);
    expect(close()).toBeUndefined();
    expect(pageHoldsUnsentWork()).toBe(false);
    view.unmount();
    stop();
    vi.unstubAllEnvs();
  });
});

describe('session controls', () => {
  it('switches live scanning on and off, and cannot in a view-only session', async () => {
    const harness = sessionHarness();
    const view = render(<ScanSessionControls />, { wrapper: harness.Wrapper });
    await act(async () => screen.getByRole('button', { name: /Start Scanning/ }).click());
    await act(async () => screen.getByRole('button', { name: /Pause Scanning/ }).click());
    expect(harness.toastTexts()).toEqual(['Live scanning enabled; a scan will start soon...', 'Live scanning disabled; no new scans will start...']);
    act(() => void harness.store.dispatch(A.setViewOnly(true)));
    expect((screen.getByRole('button', { name: /Start Scanning/ }) as HTMLButtonElement).disabled).toBe(true);
    view.unmount();
  });
});
