import { afterEach, describe, expect, it, vi } from 'vitest';
import { get_login_redirect_uri, getLogoutRedirectUri, PRODUCTION_WEB_APP_ORIGIN } from './loginRedirect';

interface Build {
  NODE_ENV: string;
  frontend: string;
  desktop?: string;
  alternative?: string;
}

function stubBuild({ NODE_ENV, frontend, desktop, alternative }: Build) {
  vi.stubEnv('NODE_ENV', NODE_ENV);
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', frontend);
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT', desktop ?? '');
  vi.stubEnv('NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL', alternative ?? '');
}

afterEach(() => {
  vi.unstubAllEnvs();
});

const outcome = (read: () => string) => {
  try {
    return read();
  } catch (error) {
    return `throws ${(error as Error).message}`;
  }
};

describe('sign-in redirect and sign-out return addresses', () => {
  it.each<[string, Build, string, string]>([
    [
      'desktop on Windows',
      { NODE_ENV: 'production', frontend: 'native', desktop: 'windows' },
      'https://quorvane.localhost/auth/authorize.html',
      'https://quorvane.localhost/index.html',
    ],
    [
      'desktop on Linux',
      { NODE_ENV: 'production', frontend: 'native', desktop: 'linux' },
      'quorvane://localhost/auth/authorize.html',
      'quorvane://localhost/index.html',
    ],
    [
      'desktop on macOS',
      { NODE_ENV: 'production', frontend: 'native', desktop: 'macos' },
      'quorvane://localhost/auth/authorize.html',
      'quorvane://localhost/index.html',
    ],
    [
      'desktop development build',
      { NODE_ENV: 'development', frontend: 'native', desktop: 'linux' },
      'http://localhost:3000/auth/authorize',
      'http://localhost:3000',
    ],
    [
      'desktop test build on Windows',
      { NODE_ENV: 'test', frontend: 'native', desktop: 'windows' },
      'http://localhost:3000/auth/authorize',
      'https://quorvane.localhost/index.html',
    ],
    [
      'web test build',
      { NODE_ENV: 'test', frontend: 'web' },
      'http://localhost:3000/auth/authorize',
      'throws Unhandled app environment',
    ],
    [
      'web production',
      { NODE_ENV: 'production', frontend: 'web' },
      `${PRODUCTION_WEB_APP_ORIGIN}/auth/authorize`,
      PRODUCTION_WEB_APP_ORIGIN,
    ],
    [
      'web production with a staging address',
      { NODE_ENV: 'production', frontend: 'web', alternative: 'https://staging.quorvane.com' },
      'https://staging.quorvane.com/auth/authorize',
      'https://staging.quorvane.com',
    ],
    [
      'web production with an invalid staging address',
      { NODE_ENV: 'production', frontend: 'web', alternative: 'https://staging.quorvane.com/' },
      'throws Invalid NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL',
      'throws Invalid NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL',
    ],
    [
      'web build of another kind',
      { NODE_ENV: 'staging', frontend: 'web' },
      'throws Unhandled web environment to generate login_redirect_uri for!',
      'throws Unhandled app environment',
    ],
    [
      'desktop build for an unknown system',
      { NODE_ENV: 'production', frontend: 'native', desktop: 'beos' },
      'throws Invalid desktop app type (or NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT may not be set?)',
      'throws Unhandled desktop environment to determine logout URL for...',
    ],
    [
      'component catalogue',
      { NODE_ENV: 'production', frontend: 'storybook' },
      "throws Unimplemented, can't log in from storybook app yet",
      'throws Unhandled app environment',
    ],
  ])('%s', (_name, build, redirect, logout) => {
    stubBuild(build);
    expect(outcome(get_login_redirect_uri)).toBe(redirect);
    expect(outcome(getLogoutRedirectUri)).toBe(logout);
  });
});
