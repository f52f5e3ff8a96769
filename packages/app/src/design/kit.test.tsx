import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { SessionStatistic } from './display/SessionStatistic';
import { hugeStyledLinkMaxWidth, HugeStyledLink } from './display/HugeStyledLink';
import { Skeleton, skeletonGrows } from './feedback/Skeleton';
import { Card } from './frame/Card';
import { List } from './primitives/list';
import { ToastsProvider } from '../contexts/toasts';

describe('Skeleton', () => {
  it.each([
    [undefined, undefined, false],
    [undefined, 'flex-grow w-full', true],
    [false, 'flex-grow', false],
    [true, undefined, true],
  ])('grow %s with classes %s grows: %s', (grow, className, expected) => {
    expect(skeletonGrows(grow, className)).toBe(expected);
    const { container } = render(<Skeleton grow={grow} className={className} width={10} height={10} />);
    expect((container.firstChild as HTMLElement).dataset.skeleton).toBe(expected ? 'grow' : 'shimmer');
  });
});

describe('HugeStyledLink', () => {
  it.each([
    [700, 245],
    [800, 390],
    [1200, 580],
  ])('at a %d px window is at most %d px wide', (width, max) => {
    expect(hugeStyledLinkMaxWidth(width)).toBe(max);
  });

  it('draws nothing outside the desktop build when native only', () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const { container } = render(
      <ToastsProvider>
        <MemoryRouter>
          <HugeStyledLink label="Start scan session" href="/start_scan_session" nativeOnly imageHref="/x.png" actualImageWidth={10} actualImageHeight={5} />
        </MemoryRouter>
      </ToastsProvider>,
    );
    expect(container.querySelector('a, img')).toBeNull();
  });
});

describe('misuse of the primitives', () => {
  it.each([
    ['a list without a type', () => <List type={undefined as never} />, 'No list type provided'],
    ['a list of another type', () => <List type={'numbered' as never} />, 'Bad list type "numbered"'],
    ['a statistic with content and children', () => <SessionStatistic title="T" content="c">x</SessionStatistic>, 'Cannot have both content and children in SessionStatistic'],
  ])('%s fails', (_name, draw, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(draw())).toThrow(message);
  });

  it('hides a view-only statistic marked hidden when view only', () => {
    const { container } = render(<SessionStatistic title="Hidden" content="1" viewOnly hiddenWhenViewOnly />);
    expect(container.innerHTML).toBe('');
  });
});

describe('Card padding', () => {
  it('pads its main pane unless given the empty padding', () => {
    const { rerender } = render(<Card>content</Card>);
    expect(screen.getByTestId('card-main-pane').className).toContain('p-4');
    rerender(<Card mainCardPaddingClassName="">content</Card>);
    expect(screen.getByTestId('card-main-pane').className).not.toContain('p-4');
  });
});
