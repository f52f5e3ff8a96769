// How route files map to routes and to the static export's HTML files. Shared by
// the build (which writes one HTML file per page) and the client router (which
// must read "/patients.html", "/index.html" and "/patients" as the same page).

/** "./pages/auth/login.tsx" -> "/auth/login"; "./pages/index.tsx" -> "/". */
export function routeFromPageFile(file: string): string {
  const withinPages = file.replace(/^.*?pages\//, '').replace(/\.tsx?$/, '');
  const route = `/${withinPages}`.replace(/\/index$/, '');
  return route === '' ? '/' : route;
}

/** Whether a file under pages/ is a page (tests and platform renderings are not). */
export function isPageFile(file: string): boolean {
  return /\.tsx?$/.test(file) && !/\.(test|spec|web)\.tsx?$/.test(file) && !/(^|\/)_/.test(file.replace(/^.*?pages\//, ''));
}

/** "/" -> "index.html"; "/auth/login" -> "auth/login.html". */
export function htmlFileForRoute(route: string): string {
  return route === '/' ? 'index.html' : `${route.replace(/^\//, '')}.html`;
}

/** The route a served path stands for: "/index.html" -> "/", "/auth/login.html" -> "/auth/login". */
export function routeFromLocationPath(pathname: string): string {
  const bare = pathname.replace(/\.html$/, '').replace(/\/index$/, '').replace(/\/$/, '');
  return bare === '' ? '/' : bare;
}
