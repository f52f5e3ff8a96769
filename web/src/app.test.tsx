// @vitest-environment jsdom
import { Outlet, createMemoryRouter } from 'react-router';
import { afterEach, expect, it } from 'vitest';
import { firstPageDrawn, firstPageLoaded, renderApp } from './app';
import { withPageDrawnSignal } from './router';

afterEach(() => {
  document.body.innerHTML = '';
});

it('draws the first page when its code arrives while the application root is still being drawn', async () => {
  document.body.innerHTML = '<div id="root"></div>';
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  // Drawn after the router's own component has read the router's state and
  // before it commits: lets the page's code arrive in between, and takes long
  // enough for the drawing to yield to it.
  function SlowSibling() {
    arrive();
    const end = performance.now() + 30;
    while (performance.now() < end);
    return null;
  }
  const router = createMemoryRouter([
    {
      element: (
        <>
          <Outlet />
          <SlowSibling />
          <span />
        </>
      ),
      children: [
        {
          path: '/',
          lazy: async () => {
            await arrived;
            return { Component: () => <p>The first page</p> };
          },
          hydrateFallbackElement: <p>Loading</p>,
        },
      ],
    },
  ]);
  renderApp(router);
  await firstPageLoaded(router);
  await expect.poll(() => document.getElementById('root')?.textContent, { timeout: 2_000 }).toBe('The first page');
});

it('says the first page is drawn only once React has committed it, not when its code has arrived', async () => {
  document.body.innerHTML = '<div id="root"></div>';
  // A page whose drawing takes a while after its code is there: tracing and
  // replay must not start in between.
  function SlowPage() {
    const end = performance.now() + 30;
    while (performance.now() < end);
    return <p>The first page</p>;
  }
  const router = createMemoryRouter([
    {
      path: '/',
      lazy: async () => ({ Component: withPageDrawnSignal(SlowPage) }),
      hydrateFallbackElement: <p>Loading</p>,
    },
  ]);
  renderApp(router);
  await firstPageDrawn();
  expect(document.getElementById('root')?.textContent).toBe('The first page');
});
