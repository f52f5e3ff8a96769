import { getBuildSetting } from '@quorvane/app';

// The standalone React inspector listens on this port of the developer's machine.
const REACT_DEVTOOLS_URL = 'http://localhost:8097';

/**
 * Development builds may load the standalone component inspector. The whole
 * body sits behind a literal NODE_ENV test so production bundles drop it,
 * inspector address included.
 */
export function startDevelopmentExtras(): void {
  if (process.env.NODE_ENV === 'development') {
    if (getBuildSetting('NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS') === 'true') {
      const script = document.createElement('script');
      script.src = REACT_DEVTOOLS_URL;
      document.head.prepend(script);
    }
  }
}
