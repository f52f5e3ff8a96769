import type { ReactNode } from 'react';
import { Icon } from '../icons/Icon';
import { Card, type CardProps } from './Card';
import { Footer } from './Footer';
import { Navbar, type NavbarProps } from './Navbar';
import { PageStatus } from './PageStatus';

export interface PageProps extends NavbarProps {
  title?: string;
  titleIconName?: string;
  /** Beside the title (see `Card`'s `cardTitleAside`). */
  titleAside?: ReactNode;
  /** Under the title's row (see `Card`'s `cardTitleBelow`). */
  titleBelow?: ReactNode;
  /** The title's row stays in view while the page scrolls (see `Card`'s `stickyTitle`). */
  stickyTitle?: boolean;
  customCard?: (props: CardProps) => ReactNode;
  dontPadCard?: boolean;
  children?: ReactNode;
}

// A short window (the desktop program opens at 800 x 600) keeps its height for the screen's content.
const PAGE_CARD_CLASS_NAME = 'flex flex-grow flex-col gap-4 bg-white md:gap-8 [@media(max-height:700px)]:gap-2';

export function Page({
  title, titleIconName, titleAside, titleBelow, stickyTitle, customCard, dontPadCard, backHref, forwardHref, accountHref = '/account', currentHref, children,
}: PageProps) {
  const cardTitle =
    title === undefined ? undefined : (
      <div className="flex flex-row items-center justify-center gap-4">
        {titleIconName !== undefined && <Icon name={titleIconName} size={24} color="white" />}
        <span className="text-[20px] text-white">{title}</span>
      </div>
    );
  const cardProps: CardProps = {
    className: PAGE_CARD_CLASS_NAME,
    cardTitle,
    cardTitleAside: titleAside,
    cardTitleBelow: titleBelow,
    stickyTitle,
    mainCardPaddingClassName: dontPadCard ? '' : undefined,
    children,
  };
  return (
    <div className="flex min-h-screen w-full flex-col bg-background">
      <Navbar backHref={backHref} forwardHref={forwardHref} accountHref={accountHref} currentHref={currentHref} />
      <PageStatus />
      <div id="page-content-container" className="flex w-full flex-grow flex-col items-center px-4 pb-4 [@media(max-height:700px)]:pb-2">
        {typeof customCard === 'function' ? customCard(cardProps) : <Card {...cardProps} />}
      </div>
      <Footer />
    </div>
  );
}
