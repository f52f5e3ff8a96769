import { lazy, Suspense, useLayoutEffect, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { LoadingPage } from '../design/feedback/LoadingPage';
import { isNativeAppEnv } from '../utils/appEnv';

let providerStack: Promise<typeof import('./Provider')> | undefined;

/**
 * The provider stack's code arrives in chunks of its own: the identity SDK
 * with the route guard, then the API client, store and toasts. Each import is
 * evaluated in a task of its own, and a page that waits for the stack before
 * loading its own chunk keeps that work out of its chunk's task too.
 */
export function loadProviderStack(): Promise<typeof import('./Provider')> {
  providerStack ??= (async () => {
    await import('../features/auth/AuthProvider');
    await import('./SessionProviders');
    return import('./Provider');
  })();
  return providerStack;
}

const LazyProvider = lazy(async () => ({ default: (await loadProviderStack()).Provider }));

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
  return (
    <Suspense fallback={<LoadingPage />}>
      <LazyProvider>{children}</LazyProvider>
    </Suspense>
  );
}
