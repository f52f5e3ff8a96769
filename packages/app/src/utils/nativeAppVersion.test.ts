import { startReleaseServer, type ReleaseAnswer, type RunningReleaseServer } from '@quorvane/release-service';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../test/fakeNativeBridge';
import { NativeCommand } from '../native/shellApi';
import {
  CheckIfLatestVersionErrorVariant as Variant,
  dontProceedWithOutdatedNativeApp,
  getNativeAppVersion,
  getReleasesServerURL,
  isLatestNativeAppVersion,
} from './nativeAppVersion';

let releases: RunningReleaseServer;
let shell: FakeNativeBridge;
let restoreBridge: () => void;

// Builds other than development reach the release server over HTTPS only; the
// address the client is built with is routed to the loopback stand-in here.
const RELEASES_ORIGIN = 'https://releases.quorvane.test';
let releasesTarget: string;
const realFetch = globalThis.fetch;
function fetchThroughStandIn(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = input instanceof Request ? input.url : String(input);
  return realFetch(url.startsWith(RELEASES_ORIGIN) ? releasesTarget + url.slice(RELEASES_ORIGIN.length) : input, init);
}

beforeAll(async () => {
  releases = await startReleaseServer({ port: 0, latestVersion: '0.30.0' });
});
afterAll(() => releases.close());

beforeEach(() => {
  vi.stubEnv('NODE_ENV', 'test');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT', 'linux');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER', RELEASES_ORIGIN);
  releasesTarget = releases.url;
  vi.stubGlobal('fetch', vi.fn(fetchThroughStandIn));
  shell = new FakeNativeBridge().handle(NativeCommand.appVersion, () => '0.30.0');
  restoreBridge = shell.install();
  releases.setAnswer('compare');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  restoreBridge();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const endpoint = () => `${RELEASES_ORIGIN}/api/is_latest_version/0.30.0`;
const networkFailure = () => `Failed to check for update. Code: [NetworkRequestFailed] Details: Failed to send request to endpoint: "${endpoint()}"`;

async function gate() {
  const createToast = vi.fn();
  const proceed = await dontProceedWithOutdatedNativeApp(createToast);
  return { proceed, toasts: createToast.mock.calls.map(([options]) => options) };
}

describe('version gate against the release server', () => {
  it('lets an up-to-date desktop app through without a toast', async () => {
    expect(await gate()).toEqual({ proceed: true, toasts: [] });
    expect(releases.requests.at(-1)?.version).toBe('0.30.0');
    expect(releases.requests.at(-1)?.headers.authorization).toBeUndefined();
  });

  it('stops an outdated one', async () => {
    shell.handle(NativeCommand.appVersion, () => '0.29.0');
    expect(await gate()).toEqual({
      proceed: false,
      toasts: [
        {
          message: 'This desktop app is out-of-date. Please update to the latest version to continue using it.',
          variant: 'failure',
        },
      ],
    });
  });

  it.each<[ReleaseAnswer, () => string]>([
    ['outdated', () => 'This desktop app is out-of-date. Please update to the latest version to continue using it.'],
    [
      'text-true',
      () => 'Failed to check for update. Code: [MalformedOrUnexpectedServerResponse] Details: is_latest_version property is not a boolean',
    ],
    ['status-204', networkFailure],
    ['status-500', networkFailure],
    ['not-json', networkFailure],
    ['null', () => 'Failed to check for update. Code: [MalformedOrUnexpectedServerResponse] Details: Response body is not an object'],
    ['number', () => 'Failed to check for update. Code: [MalformedOrUnexpectedServerResponse] Details: Response body is not an object'],
    [
      'array',
      () => 'Failed to check for update. Code: [MalformedOrUnexpectedServerResponse] Details: Response missing is_latest_version property',
    ],
  ])('answer %s stops sign-in with its toast', async (answer, message) => {
    releases.setAnswer(answer);
    expect(await gate()).toEqual({ proceed: false, toasts: [{ message: message(), variant: 'failure' }] });
  });

  it('stops when the release server is unreachable', async () => {
    const closed = await startReleaseServer({ port: 0 });
    await closed.close();
    releasesTarget = closed.url;
    const result = await isLatestNativeAppVersion();
    expect(result).toEqual({
      success: false,
      error_variant: Variant.NetworkRequestFailed,
      details: `Failed to send request to endpoint: "${endpoint()}"`,
    });
  });

  it('fails without details when the shell cannot tell the version', async () => {
    shell.handle(NativeCommand.appVersion, () => {
      throw new Error('Command plugin:app|version not allowed by ACL');
    });
    expect(await isLatestNativeAppVersion()).toEqual({
      success: false,
      error_variant: Variant.FailedToCheckDesktopAppCurrentVersion,
    });
    expect((await gate()).toasts).toEqual([
      { message: 'Failed to check for update. Code: [FailedToCheckDesktopAppCurrentVersion]', variant: 'failure' },
    ]);
  });

  it('reports a missing release server setting', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER', undefined);
    expect((await gate()).toasts).toEqual([
      {
        message:
          'Failed to check for update. Code: [GetLatestVersionEndpointFailed] Details: NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER not set',
        variant: 'failure',
      },
    ]);
  });

  it('asks nothing outside the desktop build or in a development build', async () => {
    const before = releases.requests.length;
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    expect(await gate()).toEqual({ proceed: true, toasts: [] });
    expect(await isLatestNativeAppVersion()).toEqual({
      success: false,
      error_variant: Variant.NonNativeEnvironment,
      details: 'Invalid app environment to call function from',
    });
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    vi.stubEnv('NODE_ENV', 'development');
    expect(await gate()).toEqual({ proceed: true, toasts: [] });
    expect(releases.requests.length).toBe(before);
    expect(shell.invocations).toEqual([]);
  });

  it('stops with the general toast when the environment cannot be read', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', undefined);
    expect(await gate()).toEqual({
      proceed: false,
      toasts: [{ message: 'Failed to check if this desktop app is up-to-date', variant: 'failure' }],
    });
  });
});

describe('getReleasesServerURL', () => {
  it.each([
    ['production', undefined, 'NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER not set'],
    ['production', '', 'NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER not set'],
    ['production', 'http://releases.example', 'Releases server URL must be HTTPS in production'],
    ['test', 'http://127.0.0.1:4310', 'Releases server URL must be HTTPS in production'],
    [undefined, 'http://127.0.0.1:4310', 'Releases server URL must be HTTPS in production'],
    ['production', 'https://releases.example/', 'Releases server URL must not end with a slash'],
    ['development', 'http://127.0.0.1:4310/', 'Releases server URL must not end with a slash'],
  ])('%s build with %j fails', (nodeEnv, url, message) => {
    vi.stubEnv('NODE_ENV', nodeEnv);
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER', url);
    expect(() => getReleasesServerURL()).toThrow(new Error(message));
  });

  it.each([
    ['production', 'https://releases.example'],
    ['development', 'http://127.0.0.1:4310'],
  ])('%s build accepts %s', (nodeEnv, url) => {
    vi.stubEnv('NODE_ENV', nodeEnv);
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER', url);
    expect(getReleasesServerURL()).toBe(url);
  });
});

it('getNativeAppVersion refuses outside the desktop build', async () => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  await expect(getNativeAppVersion()).rejects.toThrow('getNativeAppVersion() is only available in native app environments');
});
