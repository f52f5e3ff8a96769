import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ASSESSMENT, SESSION_A } from '../scan_session/testing/fixtures';
import { createWorkspaceHarness } from '../scan_session/testing/workspaceHarness';

// The navigation bar reads the user's clinics; the frame is shown as its card alone.
vi.mock('../../design/frame/Page', () => ({
  Page: ({ customCard }: { customCard?: (props: { cardTitle?: ReactNode }) => ReactNode }) => <main>{customCard?.({})}</main>,
}));
const { StartScanSessionScreen } = await import('./StartScanSessionScreen');

function drawn() {
  // The switches' toolkit measures itself; the test page has no layout to measure.
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  const harness = createWorkspaceHarness({ at: `/start_scan_session?clinic_id=${SESSION_A.clinic_id}&patient_id=${SESSION_A.patient_id}` });
  harness.procedures['assessments.list'] = vi.fn(async () => [ASSESSMENT]);
  render(<StartScanSessionScreen />, { wrapper: harness.Wrapper });
  return harness;
}

const press = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name, exact: true } as never));
  });
};
const at = (step: number) => screen.findByText(`Step ${step} of 3`);
const switchNamed = (name: string) => screen.getByRole('switch', { name });

describe('start-session wizard', { timeout: 60_000 }, () => {
  it('keeps every step as it was left through Back and Next', async () => {
    drawn();
    await at(1);
    fireEvent.click(switchNamed('Have you experienced a change in weight?'));
    fireEvent.change(screen.getByLabelText('Updated Weight'), { target: { value: '80.5' } });
    await press('Next');
    await at(2);
    fireEvent.click(switchNamed('Have you attached the 7 front electrodes and 7 back electrodes?'));
    await press('Next');
    await at(3);
    await press('Back');
    await at(2);
    expect(switchNamed('Have you attached the 7 front electrodes and 7 back electrodes?').getAttribute('aria-checked')).toBe('true');
    await press('Back');
    await at(1);
    expect(switchNamed('Have you experienced a change in weight?').getAttribute('aria-checked')).toBe('true');
    expect((screen.getByLabelText('Updated Weight') as HTMLInputElement).value).toBe('80.5');
    expect(screen.getByRole('button', { name: /Weight Units/ }).textContent).toContain('Kilograms (kg)');
    // Next again without touching anything: the kept values pass as they did.
    await press('Next');
    await at(2);
    await press('Next');
    await at(3);
  });

  it.each([
    ['Have you experienced a change in weight?', 'weight'],
    ['Have you experienced a change in height?', 'height'],
    ['Have you experienced a change in your daily activity level?', 'activity_level'],
    ['Have you had any organs recently removed?', 'has_missing_organs'],
    ['Have you discovered any new allergies?', 'has_allergies'],
  ])('refuses "%s" switched on and left empty at its own step, with one toast', async (label, field) => {
    const harness = drawn();
    await at(1);
    fireEvent.click(switchNamed(label));
    await press('Next');
    await waitFor(() => expect(harness.toastTexts()).toEqual(['Form invalid. Cannot proceed yet']));
    expect(screen.getByText('Step 1 of 3')).toBeTruthy();
    expect(document.getElementById(`${field}-error`)?.textContent ?? screen.getByText('Required').textContent).toBe('Required');
    // Switched off again, the empty section does not count.
    fireEvent.click(switchNamed(label));
    await press('Next');
    await at(2);
  });
});
