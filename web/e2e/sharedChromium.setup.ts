import { startSharedChromium } from './browser.ts';

// Global setup of every project with browser tests: one Chromium for the run.
export default function setup() {
  return startSharedChromium();
}
