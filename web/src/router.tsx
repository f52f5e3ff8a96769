import { useEffect, type ComponentType } from 'react';
import { LoadingPage } from '@quorvane/app/design/feedback/LoadingPage.tsx';
import { Custom404ErrorComponent } from '@quorvane/app/provider/Custom404ErrorComponent.tsx';
import { CustomErrorComponent } from '@quorvane/app/provider/CustomErrorComponent.tsx';
import { loadProviderStack, QuorvaneNextApp } from '@quorvane/app/provider/QuorvaneNextApp.tsx';
import { createBrowserRouter, Outlet, useNavigation, type RouteObject } from 'react-router';
import { isPageFile, routeFromLocationPath, routeFromPageFile } from '../pageRoutes';

type PageModule = { default: ComponentType };

let markPageDrawn: () => void = () => {};
/** Resolves once React has committed the first page, the not-found page or the error page. */
export const pageDrawn = new Promise<void>((resolve) => (markPageDrawn = resolve));

/** Says, once it is committed, that a page (not the loading page) is on screen. */
function PageDrawnSignal() {
  useEffect(() => markPageDrawn(), []);
  return null;
}

export function withPageDrawnSignal(Page: ComponentType): ComponentType {
  return function DrawnPage() {
    return (
      <>
        <Page />
        <PageDrawnSignal />
      </>
    );
  };
}

// Each route file imports its screen from the screen's own module, so every
// page is a chunk of its own that arrives when the page is first opened.
const pageModules = import.meta.glob<PageModule>('./pages/**/*.tsx');

export const pageRoutes: RouteObject[] = Object.entries(pageModules)
  .filter(([file]) => isPageFile(file))
  .map(([file, load]) => ({
    path: routeFromPageFile(file),
    // The provider stack is evaluated before the page's chunk, each in a task of its own.
    lazy: async () => {
      await loadProviderStack();
      return { Component: withPageDrawnSignal((await load()).default) };
    },
    // Drawn inside the application root while the first page's code arrives.
    hydrateFallbackElement: <LoadingPage />,
  }));

/**
 * The open page, or the loading page while the next page's code arrives
 * (pages have no loaders, so a loading navigation is always code on its way).
 */
function PageOutlet() {
  return useNavigation().state === 'loading' ? <LoadingPage /> : <Outlet />;
}

/**
 * The shell opens "/index.html", the identity provider returns to
 * "/auth/authorize.html", and a reload of "/patients" is served
 * "/patients.html": in-app navigation uses the bare route, so rewrite the
 * address once before the router reads it.
 */
export function normaliseLocation(): void {
  const { pathname, search, hash } = window.location;
  const route = routeFromLocationPath(pathname);
  if (route !== pathname) {
    window.history.replaceState(window.history.state, '', `${route}${search}${hash}`);
  }
}

export function createQuorvaneRouter() {
  normaliseLocation();
  // Every page is drawn inside the application root; a page that fails, or
  // the root itself (a missing build setting), gives way to the error page,
  // and an address no page serves shows the not-found page.
  return createBrowserRouter([
    {
      element: (
        <QuorvaneNextApp>
          <PageOutlet />
        </QuorvaneNextApp>
      ),
      errorElement: (
        <>
          <CustomErrorComponent />
          <PageDrawnSignal />
        </>
      ),
      children: [
        ...pageRoutes,
        {
          path: '*',
          element: (
            <>
              <Custom404ErrorComponent />
              <PageDrawnSignal />
            </>
          ),
        },
      ],
    },
  ]);
}
