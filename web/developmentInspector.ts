import type { Plugin } from 'vite';

// The standalone React inspector listens on this port of the developer's machine.
export const REACT_DEVTOOLS_URL = 'http://localhost:8097';

/**
 * Development builds may load the standalone component inspector. Its script
 * must run before React does, so it goes first in each page's head as a
 * classic blocking script; production builds never get it.
 */
export function developmentInspectorPlugin(mode: string, setting: string | undefined): Plugin {
  const enabled = mode !== 'production' && setting === 'true';
  return {
    name: 'quorvane-development-inspector',
    transformIndexHtml() {
      return enabled ? [{ tag: 'script', attrs: { src: REACT_DEVTOOLS_URL }, injectTo: 'head-prepend' }] : [];
    },
  };
}
