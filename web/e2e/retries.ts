// A browser's timing on a shared machine is not the product's: a browser-driven
// test that fails runs once more, and the test command names every test that
// passed only on that second run, so no such failure goes unseen.
export const BROWSER_TEST_RETRIES = 1;
