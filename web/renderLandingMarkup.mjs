// Prints the landing page's markup (src/landingMarkup.tsx) as the build with
// the given config file and mode draws it. Run by the build in a process of
// its own, so the markup is drawn with React's build for that mode and not
// with whichever one the calling process (a test runner) already holds.
// Usage: node renderLandingMarkup.mjs <config file> <mode>
import { createServer } from 'vite';

const [configFile, mode] = process.argv.slice(2);
const server = await createServer({
  configFile,
  mode,
  logLevel: 'silent',
  appType: 'custom',
  server: { middlewareMode: true, hmr: false, ws: false },
  // Nothing is served to a browser: no dependency scan or pre-bundling.
  optimizeDeps: { noDiscovery: true, include: [] },
});
try {
  const { landingMarkup } = await server.ssrLoadModule('/src/landingMarkup.tsx');
  process.stdout.write(landingMarkup());
} finally {
  await server.close();
}
