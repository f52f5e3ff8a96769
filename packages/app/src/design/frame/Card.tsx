import type { ReactNode } from 'react';
import { cn } from '../../utils/cn';

export interface CardProps {
  cardTitle?: ReactNode;
  /** Drawn on the title's row, right of it where the window is wide enough: a line that would otherwise take a row of its own. */
  cardTitleAside?: ReactNode;
  /** Drawn under the title's row, across the card, and held in view with it (see `stickyTitle`). */
  cardTitleBelow?: ReactNode;
  /**
   * The title's row (with what is beside and below it) stays at the top of
   * the window while the page scrolls: a screen taller than the window keeps
   * its live status in view.
   */
  stickyTitle?: boolean;
  raisedSection?: ReactNode;
  className?: string;
  /** Absent: 16 px; the empty text: no padding. */
  mainCardPaddingClassName?: string;
  children?: ReactNode;
}

export function Card({
  cardTitle, cardTitleAside, cardTitleBelow, stickyTitle = false, raisedSection, className, mainCardPaddingClassName, children,
}: CardProps) {
  const padding = typeof mainCardPaddingClassName === 'string' ? mainCardPaddingClassName : 'p-4';
  const title = cardTitle !== undefined && (
    <div className="z-10 flex h-[40px] w-full flex-row items-center rounded-t-[8px] bg-tertiary px-4 text-white shadow-[0_2px_4px_black] sm:w-fit sm:rounded-br-[8px]">
      {cardTitle}
    </div>
  );
  const titleRow =
    cardTitleAside === undefined ? (
      title
    ) : (
      <div className="flex flex-col sm:flex-row sm:items-center">
        {title}
        <div className="min-w-0 flex-grow">{cardTitleAside}</div>
      </div>
    );
  return (
    <div className={cn('flex w-full flex-grow flex-col rounded-[8px] bg-white shadow-lg', className)}>
      {cardTitleBelow === undefined && !stickyTitle ? (
        titleRow
      ) : (
        <div className={cn('flex flex-col', stickyTitle && 'sticky top-0 z-20 rounded-t-[8px] bg-white')} data-card-title-group="">
          {titleRow}
          {cardTitleBelow}
        </div>
      )}
      {raisedSection === undefined ? (
        <div data-testid="card-main-pane" className={cn('flex flex-grow flex-col', padding)}>
          {children}
        </div>
      ) : (
        // The main pane comes first in the document, so a form in it is filled in
        // before Tab reaches the raised pane's buttons; the raised pane is still
        // drawn first (above, or on the left).
        <div className="flex flex-grow flex-col sm:flex-row">
          <div data-testid="card-main-pane" className={cn('mt-10 flex flex-col bg-white sm:mt-0 sm:w-1/2', padding)}>
            {children}
          </div>
          <div
            data-testid="card-raised-pane"
            className="order-first flex flex-col bg-[#D1D5DB] shadow-[0_2px_6px_rgba(128,128,128,0.6)] sm:w-1/2"
          >
            {raisedSection}
          </div>
        </div>
      )}
    </div>
  );
}
