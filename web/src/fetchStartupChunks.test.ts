// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { fetchStartupChunks } from './fetchStartupChunks';

afterEach(() => {
  document.head.innerHTML = '';
});

it('asks for every chunk the page lists at once, without waiting for any to arrive, and leaves a failed one to start-up', async () => {
  document.head.innerHTML = [
    '<link rel="stylesheet" href="/static/index.css">',
    '<link rel="modulepreload" crossorigin href="/static/react.js">',
    '<script type="application/json" id="startup-chunks">["/static/app.js","/static/AuthProvider.js","/static/pages/index.js"]</script>',
    '<link rel="preload" as="font" href="/static/icons.ttf">',
  ].join('');
  const asked: string[] = [];
  const unhandled: unknown[] = [];
  const onUnhandled = (reason: unknown) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  try {
    fetchStartupChunks(document, (href) => {
      asked.push(new URL(href).pathname);
      // Nothing arrives: every request must already be out.
      return href.endsWith('AuthProvider.js') ? Promise.reject(new Error('gone')) : new Promise(() => {});
    });
    expect(asked).toEqual(['/static/app.js', '/static/AuthProvider.js', '/static/pages/index.js']);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(unhandled).toEqual([]);
  } finally {
    process.off('unhandledRejection', onUnhandled);
  }
});

it('asks for nothing on a page that lists no chunks', () => {
  document.head.innerHTML = '<link rel="modulepreload" crossorigin href="/static/react.js">';
  const asked: string[] = [];
  fetchStartupChunks(document, async (href) => asked.push(href));
  expect(asked).toEqual([]);
});
