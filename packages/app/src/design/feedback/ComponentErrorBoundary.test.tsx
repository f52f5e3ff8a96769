import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ComponentErrorBoundary } from './ComponentErrorBoundary';

function Fails({ when }: { when: boolean }) {
  if (when) throw new Error('Division by zero');
  return <span>drawn</span>;
}

describe('component error boundary', () => {
  it('shows a failing view\'s own failure beside views that keep working, and tries again when its inputs change', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const page = (failing: boolean, keys: unknown[]) => (
      <>
        <ComponentErrorBoundary name="Zone Histograms" resetKeys={keys}>
          <Fails when={failing} />
        </ComponentErrorBoundary>
        <ComponentErrorBoundary name="Session Statistics">
          <span>statistics</span>
        </ComponentErrorBoundary>
      </>
    );
    const { rerender } = render(page(true, [1]));
    expect(screen.getByRole('alert').textContent).toContain('Zone Histograms could not be shown');
    expect(screen.getByRole('alert').textContent).toContain('Division by zero');
    expect(screen.getByText('statistics')).toBeTruthy();
    // Same inputs: the failure stays shown even though the view would now draw.
    rerender(page(false, [1]));
    expect(screen.queryByText('drawn')).toBeNull();
    rerender(page(false, [2]));
    expect(screen.getByText('drawn')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
