import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { htmlFileForRoute, isPageFile, routeFromLocationPath, routeFromPageFile } from './pageRoutes';
import { listPageRoutes } from './pagesPlugin';

describe('page routes', () => {
  it.each([
    ['./pages/index.tsx', '/', 'index.html'],
    ['./pages/404.tsx', '/404', '404.html'],
    ['./pages/auth/login.tsx', '/auth/login', 'auth/login.html'],
    ['./pages/admin/index.tsx', '/admin', 'admin.html'],
    ['./pages/admin/manage_users.tsx', '/admin/manage_users', 'admin/manage_users.html'],
  ])('%s is served as %s from %s', (file, route, html) => {
    expect(routeFromPageFile(file)).toBe(route);
    expect(htmlFileForRoute(route)).toBe(html);
    expect(routeFromLocationPath(`/${html}`)).toBe(route);
  });

  it.each([
    ['/', '/'],
    ['/index.html', '/'],
    ['/patients', '/patients'],
    ['/patients.html', '/patients'],
    ['/patients/', '/patients'],
    ['/auth/authorize.html', '/auth/authorize'],
  ])('the address %s is the route %s', (path, route) => {
    expect(routeFromLocationPath(path)).toBe(route);
  });

  it('lists only page files', () => {
    const pages = mkdtempSync(join(tmpdir(), 'quorvane-pages-'));
    for (const file of ['index.tsx', 'dashboard.tsx', 'auth/login.tsx', 'auth/login.test.tsx', 'dialog.web.tsx', 'notes.md']) {
      mkdirSync(dirname(join(pages, file)), { recursive: true });
      writeFileSync(join(pages, file), '');
    }
    expect(listPageRoutes(pages)).toEqual(['/', '/auth/login', '/dashboard']);
    expect(isPageFile('./pages/index.test.tsx')).toBe(false);
  });
});
