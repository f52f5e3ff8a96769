import { useLayoutEffect, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { isNativeAppEnv } from '../utils/appEnv';
import { Provider } from './Provider';

export const APP_DESCRIPTION =
  'Quorvane measures electrical signals across the body with a clinic scanner and turns them into clear health insights.';

export function appDocumentTitle(): string {
  return `Quorvane${isNativeAppEnv() ? ' Desktop App' : ' Web'}`;
}

function headElement(selector: string, create: () => HTMLElement): HTMLElement {
  const existing = document.head.querySelector<HTMLElement>(selector);
  if (existing) return existing;
  const element = create();
  document.head.appendChild(element);
  return element;
}

/**
 * The document's head as every page has it. A layout effect keyed by the
 * route runs before the pages' own effects, so a page that names itself
 * (the not-found page) has the last word.
 */
function useAppHead(route: string) {
  useLayoutEffect(() => {
    document.title = appDocumentTitle();
    headElement('meta[name="description"]', () => {
      const meta = document.createElement('meta');
      meta.name = 'description';
      return meta;
    }).setAttribute('content', APP_DESCRIPTION);
    headElement('link[rel="icon"]', () => {
      const link = document.createElement('link');
      link.rel = 'icon';
      return link;
    }).setAttribute('href', '/favicon.ico');
  }, [route]);
}

/** The root of every page: the document's head and the provider stack around the page. */
export function QuorvaneNextApp({ children }: { children?: ReactNode }) {
  useAppHead(useLocation().pathname);
  return <Provider>{children}</Provider>;
}
