import { render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
const { AdminScreen } = await import('./AdminScreen');

afterEach(() => {
  vi.unstubAllEnvs();
});

describe('administration home', () => {
  it.each([
    ['web', 7],
    ['native', 8],
  ])('the %s build offers %i tools, the legacy import only in the desktop build', (environment, count) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', environment);
    render(
      <MemoryRouter>
        <AdminScreen />
      </MemoryRouter>,
    );
    const links = screen.getAllByRole('link');
    expect(links).toHaveLength(count);
    expect(screen.queryByRole('link', { name: /Import Legacy Data Tool/ })?.getAttribute('href') ?? null).toBe(
      environment === 'native' ? '/admin/import_legacy_data' : null,
    );
  });
});
