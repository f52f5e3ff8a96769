import { render, screen, waitFor } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const sentry = vi.hoisted(() => ({
  captureMessage: vi.fn(),
  captureException: vi.fn(),
  flush: vi.fn(async () => true),
}));
vi.mock('@sentry/react', () => sentry);

const { Custom404ErrorComponent, NOT_FOUND_TITLE } = await import('./Custom404ErrorComponent');
const { CustomErrorComponent } = await import('./CustomErrorComponent');
const { appDocumentTitle } = await import('./QuorvaneNextApp');

beforeEach(() => {
  vi.clearAllMocks();
});

describe('not-found page', () => {
  it('reports every drawing with the address as a JSON string and names itself', async () => {
    const { rerender } = render(<Custom404ErrorComponent />);
    rerender(<Custom404ErrorComponent />);
    expect(sentry.captureMessage).toHaveBeenCalledTimes(2);
    expect(sentry.captureMessage).toHaveBeenLastCalledWith(`404 error: ${JSON.stringify(window.location.href)}`);
    expect(document.title).toBe(NOT_FOUND_TITLE);
    expect(screen.getByText('This page could not be found.')).toBeTruthy();
  });
});

describe('error page', () => {
  it('shows the failure only after its report was handed over', async () => {
    let handOver: (sent: boolean) => void = () => {};
    sentry.flush.mockImplementationOnce(() => new Promise<boolean>((resolve) => (handOver = resolve)));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = () => {
      throw new Error('page broke');
    };
    const router = createMemoryRouter([{ path: '/', Component: failing, errorElement: <CustomErrorComponent /> }]);
    render(<RouterProvider router={router} />);
    await waitFor(() => expect(sentry.captureException).toHaveBeenCalledWith(expect.objectContaining({ message: 'page broke' })));
    expect(screen.queryByText('500')).toBeNull();
    handOver(true);
    expect(await screen.findByText('500')).toBeTruthy();
  });
});

describe('document title', () => {
  it.each([
    { environment: 'native', title: 'Quorvane Desktop App' },
    { environment: 'web', title: 'Quorvane Web' },
  ])('is "$title" in the $environment build', ({ environment, title }) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', environment);
    expect(appDocumentTitle()).toBe(title);
  });
});
