import { checkScreensOf } from './screenChecks.ts';

// The clinician's screens, the workspace's among them.
checkScreensOf(['clinician']);
