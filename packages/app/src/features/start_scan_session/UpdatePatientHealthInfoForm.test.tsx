import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ToastsContext } from '../../contexts/toasts';
import { PatientHealthInfoShiftsProvider } from './healthShifts';
import { UpdatePatientHealthInfoForm } from './UpdatePatientHealthInfoForm';

describe('health changes step', () => {
  it('shows a section only while its switch is on, and warns at once about new implants', () => {
    // The switches' toolkit measures itself; the test page has no layout to measure.
    vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
    const createToast = vi.fn();
    render(
      <ToastsContext.Provider value={{ createToast }}>
        <PatientHealthInfoShiftsProvider>
          <UpdatePatientHealthInfoForm />
        </PatientHealthInfoShiftsProvider>
      </ToastsContext.Provider>,
    );
    const weightFields = screen.getByTestId('weight_shift-fields');
    expect(weightFields.getAttribute('aria-hidden')).toBe('true');
    fireEvent.click(screen.getByRole('switch', { name: 'Have you experienced a change in weight?' }));
    expect(weightFields.getAttribute('aria-hidden')).toBe('false');
    expect(screen.getByLabelText('Updated Weight')).toBeTruthy();

    fireEvent.click(screen.getByRole('switch', { name: 'Have you had any new electrical implants inserted?' }));
    expect(createToast).toHaveBeenCalledWith({
      message: 'DANGER: The scanning process could disrupt new electrical implants. DO NOT PROCEED!!!', variant: 'failure', duration: 10_000,
    });
  });
});
