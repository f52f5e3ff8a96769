import { checkScreensOf } from './screenChecks.ts';

// The screens before sign-in and the clinic owner's.
checkScreensOf(['signed out', 'owner']);
