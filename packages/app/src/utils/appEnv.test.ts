import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  getAlternativeWebAppProdUrl,
  getDesktopAppEnvironmentType,
  getFrontendEnvironmentType,
  isNativeAppEnv,
  isStagingWebEnvironment,
  isValidAlternativeWebAppProdUrl,
} from './appEnv';

function stub(settings: Record<string, string | undefined>) {
  for (const [name, value] of Object.entries(settings)) vi.stubEnv(name, value);
}

afterEach(() => {
  vi.unstubAllEnvs();
});

describe('frontend environment', () => {
  it.each(['web', 'native', 'storybook'])('reads %s', (value) => {
    stub({ NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: value });
    expect(getFrontendEnvironmentType()).toBe(value);
    expect(isNativeAppEnv()).toBe(value === 'native');
  });

  it.each([
    [undefined, 'Missing NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT environment variable.'],
    ['', 'Missing NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT environment variable.'],
    ['Native', 'NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT must be "web", "native" or "storybook"'],
    ['desktop', 'NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT must be "web", "native" or "storybook"'],
  ])('fails for %j', (value, message) => {
    stub({ NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: value });
    expect(() => getFrontendEnvironmentType()).toThrow(new Error(message));
    expect(() => isNativeAppEnv()).toThrow(message);
  });
});

describe('desktop app environment', () => {
  it.each(['macos', 'windows', 'linux'])('reads %s in the desktop build', (value) => {
    stub({ NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'native', NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: value });
    expect(getDesktopAppEnvironmentType()).toBe(value);
  });

  it.each([
    ['web', 'linux', 'Cannot get desktop app type in non-native app environment!'],
    ['native', undefined, 'Invalid desktop app type (or NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT may not be set?)'],
    ['native', 'ubuntu', 'Invalid desktop app type (or NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT may not be set?)'],
  ])('fails for frontend %s and desktop %j', (frontend, desktop, message) => {
    stub({ NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: frontend, NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: desktop });
    expect(() => getDesktopAppEnvironmentType()).toThrow(new Error(message));
  });
});

describe('alternative web address', () => {
  it.each([
    ['https://staging.quorvane.com', true],
    ['https://a-b_c.quorvane.com', true],
    ['https://quorvane.com', false],
    ['http://staging.quorvane.com', false],
    ['https://staging.quorvane.com/', false],
    ['https://staging.quorvane.com:8443', false],
    ['https://staging.quorvane.com/path', false],
    ['https://staging.quorvane.com.evil.example', false],
    ['https://x.y.quorvane.com', false],
    ['https://sta ging.quorvane.com', false],
  ])('%s valid: %s', (url, valid) => {
    expect(isValidAlternativeWebAppProdUrl(url)).toBe(valid);
  });

  it('is read only in production builds', () => {
    stub({ NODE_ENV: 'development' });
    expect(() => getAlternativeWebAppProdUrl()).toThrow(new Error('This should only be called in production!'));
    expect(isStagingWebEnvironment()).toBe(false);
  });

  it.each([
    ['web', 'https://staging.quorvane.com', true],
    ['web', 'https://staging.quorvane.com/', false],
    ['web', undefined, false],
    ['native', 'https://staging.quorvane.com', false],
  ])('staging in a production %s build with %j: %s', (frontend, url, staging) => {
    stub({
      NODE_ENV: 'production',
      NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: frontend,
      NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL: url,
    });
    expect(isStagingWebEnvironment()).toBe(staging);
  });
});
