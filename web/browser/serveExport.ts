// Serves a static export on loopback the way the desktop shell looks pages up:
// the path as asked, then with ".html", then with "/index.html", else the
// landing page. Lets browser tests load the real export without the shell.
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, sep } from 'node:path';

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.map': 'application/json',
  '.json': 'application/json',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
  '.glb': 'model/gltf-binary',
};

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

async function lookUp(root: string, requestPath: string): Promise<string> {
  let path = decodeURIComponent(requestPath);
  if (path.endsWith('/')) path = path.slice(0, -1);
  if (path === '') path = '/index.html';
  for (const candidate of [path, `${path}.html`, `${path}/index.html`]) {
    const file = normalize(join(root, candidate));
    if (file.startsWith(root + sep) && (await isFile(file))) return file;
  }
  return join(root, 'index.html');
}

export async function serveExport(root: string): Promise<{ url: string; close: () => Promise<void> }> {
  const server = createServer(async (request, response) => {
    try {
      const file = await lookUp(root, new URL(request.url ?? '/', 'http://export').pathname);
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(400);
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
