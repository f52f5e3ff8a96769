import type { ComponentType } from 'react';
import { Custom404ErrorComponent, CustomErrorComponent, QuorvaneNextApp } from '@quorvane/app';
import { createBrowserRouter, Outlet, type RouteObject } from 'react-router';
import { isPageFile, routeFromLocationPath, routeFromPageFile } from '../pageRoutes';

type PageModule = { default: ComponentType };

const pageModules = import.meta.glob<PageModule>('./pages/**/*.tsx');

export const pageRoutes: RouteObject[] = Object.entries(pageModules)
  .filter(([file]) => isPageFile(file))
  .map(([file, load]) => ({
    path: routeFromPageFile(file),
    lazy: async () => ({ Component: (await load()).default }),
  }));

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
          <Outlet />
        </QuorvaneNextApp>
      ),
      errorElement: <CustomErrorComponent />,
      children: [...pageRoutes, { path: '*', element: <Custom404ErrorComponent /> }],
    },
  ]);
}
