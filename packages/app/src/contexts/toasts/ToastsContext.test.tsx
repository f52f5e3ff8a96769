import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_TOAST_DURATION_MS, ToastsProvider, useToast, type ToastsContextValue } from './ToastsContext';

function renderWithToasts() {
  let api: ToastsContextValue | undefined;
  function Probe() {
    api = useToast();
    return null;
  }
  render(
    <ToastsProvider>
      <Probe />
    </ToastsProvider>,
  );
  return api!;
}

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('keeps a toast for its duration, or for the default time', () => {
    const { createToast } = renderWithToasts();
    act(() => {
      createToast({ message: 'Saved', variant: 'success', duration: 10_000 });
      createToast({ message: 'Hello', variant: 'primary' });
    });
    expect(screen.getByText('Saved').className).toContain('bg-positive text-white');
    expect(screen.getByText('Hello').className).toContain('bg-primary text-white');

    act(() => vi.advanceTimersByTime(DEFAULT_TOAST_DURATION_MS));
    expect(screen.queryByText('Hello')).toBeNull();
    expect(screen.getByText('Saved')).toBeTruthy();

    act(() => vi.advanceTimersByTime(10_000 - DEFAULT_TOAST_DURATION_MS - 1));
    expect(screen.getByText('Saved')).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText('Saved')).toBeNull();
  });

  it('stacks toasts in the order they were made', () => {
    const { createToast } = renderWithToasts();
    act(() => {
      createToast({ message: 'first', variant: 'failure' });
      createToast({ message: 'second', variant: 'tertiary' });
    });
    expect(screen.getAllByRole('status').map((toast) => toast.textContent)).toEqual(['first', 'second']);
  });

  it('fails outside the provider', () => {
    const { result } = renderHook(() => useToast());
    expect(() => result.current.createToast({ message: 'x', variant: 'primary' })).toThrow(
      'useToast called outside of ToastsContext.Provider',
    );
  });
});

describe('toasts beside a modal dialog', () => {
  it('are announced while a dialog hides the rest of the page', async () => {
    const { Dialog } = await import('../../design/dialog/Dialog');
    let api: ToastsContextValue | undefined;
    function Page() {
      api = useToast();
      return (
        <main>
          <p>Behind the dialog</p>
          <Dialog title="Add variable" open onOpenChange={() => {}} content={<p>Form</p>} />
        </main>
      );
    }
    render(
      <ToastsProvider>
        <Page />
      </ToastsProvider>,
    );
    await screen.findByRole('dialog');
    act(() => api!.createToast({ message: 'Variable name is taken', variant: 'failure' }));
    // The page behind is hidden; the toast is not.
    expect(screen.getByText('Behind the dialog').closest('[aria-hidden="true"]')).not.toBeNull();
    expect(screen.getByText('Variable name is taken').closest('[aria-hidden="true"]')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Variable name is taken');
  });
});
