import { cleanup, configure } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

// findBy and waitFor wait up to 1 s by default: too short on a loaded machine.
configure({ asyncUtilTimeout: 5_000 });

// jsdom lays nothing out and has no scrollIntoView, which a refused form
// step calls a frame later to bring its first refused field into view.
beforeEach(() => {
  if (typeof Element === 'undefined') return;
  const element = Element.prototype as { scrollIntoView?: unknown };
  if (typeof element.scrollIntoView !== 'function') element.scrollIntoView = () => {};
});

afterEach(() => {
  cleanup();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});
