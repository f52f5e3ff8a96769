// Where the desktop shell serves the packaged pages. The identity provider
// must list these origins' callback and return pages exactly
// (services/identity/src/config.ts registers them for local development).

/** macOS and Linux: the shell's own scheme. */
export const DESKTOP_CUSTOM_SCHEME_ORIGIN = 'quorvane://localhost';
/** Windows: an HTTPS origin on the shell's reserved local host name. */
export const DESKTOP_WINDOWS_HTTPS_ORIGIN = 'https://quorvane.localhost';
/** The web client's local development server. */
export const DEVELOPMENT_SERVER_ORIGIN = 'http://localhost:3000';
