import { render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../contexts/toasts/ToastsContext';
import { useNativeAppOnly, type UseNativeAppOnlyOptions } from './useNativeAppOnly';

function ScanScreen(props: UseNativeAppOnlyOptions) {
  useNativeAppOnly(props);
  return <p>scan screen</p>;
}

function renderAt(options: UseNativeAppOnlyOptions) {
  return render(
    <ToastsProvider>
      <MemoryRouter initialEntries={['/usb_scan']}>
        <Routes>
          <Route path="/usb_scan" element={<ScanScreen {...options} />} />
          <Route path="/dashboard" element={<p>dashboard</p>} />
          <Route path="/patients" element={<p>patients</p>} />
        </Routes>
      </MemoryRouter>
    </ToastsProvider>,
  );
}

const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);

describe('useNativeAppOnly', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('does nothing in the desktop build', () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    renderAt({});
    expect(screen.getByText('scan screen')).toBeTruthy();
    expect(toastTexts()).toEqual([]);
  });

  it('sends the web build to the dashboard with the default toast', () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    renderAt({});
    expect(screen.getByText('dashboard')).toBeTruthy();
    expect(toastTexts()).toEqual(['This feature is not supported in this app environment']);
  });

  it('names the feature and goes where it is told', () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    renderAt({ featureName: 'Scanning', redirectPath: '/patients' });
    expect(screen.getByText('patients')).toBeTruthy();
    expect(toastTexts()).toEqual(['Scanning is not supported in this app environment']);
  });

  it('treats an unreadable environment as not the desktop build', () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'kiosk');
    renderAt({});
    expect(screen.getByText('dashboard')).toBeTruthy();
    expect(toastTexts()).toEqual(['Failed to check if running in a native app environment']);
  });
});
