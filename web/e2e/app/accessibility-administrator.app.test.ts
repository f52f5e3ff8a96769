import { checkScreensOf } from './screenChecks.ts';

// The administrator's screens, and the workspace walked from the keyboard alone.
checkScreensOf(['administrator'], { keyboardWorkspace: true });
