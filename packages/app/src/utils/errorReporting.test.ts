import { afterEach, describe, expect, it, vi } from 'vitest';
import { getErrorReportingOptions, getSentryEnvironment } from './errorReporting';
import { FILTERED, scrubDeep, scrubEnvelope, scrubText } from './errorScrubbing';

afterEach(() => {
  vi.unstubAllEnvs();
});

function stub(nodeEnv: string | undefined, frontend: string | undefined, desktop?: string) {
  vi.stubEnv('NODE_ENV', nodeEnv);
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', frontend);
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT', desktop);
}

describe('error-reporting environment', () => {
  it.each([
    ['production', 'native', 'windows', 'production-native-windows'],
    ['production', 'native', 'linux', 'production-native-linux'],
    ['development', 'native', 'macos', 'development-native-macos'],
    ['production', 'web', undefined, 'production-web'],
    ['test', 'web', 'linux', 'test-web'],
  ])('%s %s %s -> %s', (nodeEnv, frontend, desktop, environment) => {
    stub(nodeEnv, frontend, desktop);
    expect(getSentryEnvironment()).toBe(environment);
  });

  it.each([
    ['production', 'storybook', 'Currently only web & native environments support Sentry.js'],
    ['staging', 'web', 'Unsupported environment to initialize Sentry.js in'],
    [undefined, 'native', 'Unsupported environment to initialize Sentry.js in'],
  ])('%s %s fails', (nodeEnv, frontend, message) => {
    stub(nodeEnv, frontend, 'linux');
    expect(() => getSentryEnvironment()).toThrow(new Error(message));
  });
});

describe('error-reporting settings', () => {
  it('is off without a DSN', () => {
    stub('production', 'native', 'linux');
    vi.stubEnv('NEXT_PUBLIC_SENTRY_DSN', '');
    expect(getErrorReportingOptions()).toBeUndefined();
  });

  it.each([
    ['production', 1.0, 0.1],
    ['test', 1.0, 0.1],
    ['development', 0.0, 0.0],
  ])('%s build samples replays at %d on error and %d per session', (nodeEnv, onError, perSession) => {
    stub(nodeEnv, 'native', 'linux');
    vi.stubEnv('NEXT_PUBLIC_SENTRY_DSN', 'https://0123456789abcdef0123456789abcdef@ingest.example/42');
    vi.stubEnv('QUORVANE_WEB_BUILD_ID', 'V1StGXR8_Z5jdHi6B-myT');
    expect(getErrorReportingOptions()).toMatchObject({
      environment: `${nodeEnv}-native-linux`,
      release: 'V1StGXR8_Z5jdHi6B-myT',
      tracesSampleRate: 1,
      debug: false,
      replaysOnErrorSampleRate: onError,
      replaysSessionSampleRate: perSession,
      tracePropagationTargets: [],
    });
  });
});

describe('scrubbing', () => {
  it.each([
    [
      'https://app.local/patient?clinic_id=c1&patient_name=Jane%20Doe&patient_sex=female',
      `https://app.local/patient?clinic_id=c1&patient_name=${FILTERED}&patient_sex=${FILTERED}`,
    ],
    ['/auth/authorize.html?code=abc123&state=xyz', `/auth/authorize.html?code=${FILTERED}&state=${FILTERED}`],
    ['#access_token=tok&id_token=tok2', `#access_token=${FILTERED}&id_token=${FILTERED}`],
    [
      'redirect=https%3A%2F%2Fa%2Fp%3Fpatient_name%3DJane%26clinic_id%3D1',
      `redirect=https%3A%2F%2Fa%2Fp%3Fpatient_name%3D${FILTERED}%26clinic_id%3D1`,
    ],
    ['Failed: {"patient_name":"Jane Doe","age":3}', `Failed: {"patient_name":"${FILTERED}","age":3}`],
    ['Authorization: Bearer abc.def-ghi', `Authorization: Bearer ${FILTERED}`],
    ['token eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl leaked', `token ${FILTERED} leaked`],
    // a decoded address keeps its blanks: the whole value goes
    ['/patient?patient_name=Alice Walker&clinic_id=c1', `/patient?patient_name=${FILTERED}&clinic_id=c1`],
    ['opening /patient?patient_name=Alice Walker\nnext line', `opening /patient?patient_name=${FILTERED}\nnext line`],
    [
      '/add?fullName=Alice Walker&firstName=Alice&lastName=Walker&sex=female&dob=1990-05-17&email=a@b.c&phone=+1 555 0100',
      `/add?fullName=${FILTERED}&firstName=${FILTERED}&lastName=${FILTERED}&sex=${FILTERED}&dob=${FILTERED}&email=${FILTERED}&phone=${FILTERED}`,
    ],
    [
      'Failed: {"fullName":"Alice Walker","FirstName":"Alice","email":"a@b.c","phone":"555","dob":"1990-05-17","sex":"female"}',
      `Failed: {"fullName":"${FILTERED}","FirstName":"${FILTERED}","email":"${FILTERED}","phone":"${FILTERED}","dob":"${FILTERED}","sex":"${FILTERED}"}`,
    ],
    // look-alikes stay
    ['/patients?postcode=1234&clinic_id=c1', '/patients?postcode=1234&clinic_id=c1'],
    ['/patients?essex=1&clinic_id=c1', '/patients?essex=1&clinic_id=c1'],
  ])('%s', (text, scrubbed) => {
    expect(scrubText(text)).toBe(scrubbed);
  });

  it('walks events, query pairs and sensitive keys', () => {
    const event = {
      message: 'at /patient?patient_name=Jane',
      request: {
        url: 'https://x/patient?patient_name=Jane',
        query_string: [
          ['patient_name', 'Jane'],
          ['clinic_id', 'c1'],
        ],
        headers: { Authorization: 'Bearer secret' },
      },
      breadcrumbs: [{ category: 'navigation', data: { from: '/', to: '/patient?patient_sex=male' } }],
      extra: { patient_name: 'Jane', count: 2 },
      contexts: { form: { firstName: 'Alice', lastName: 'Walker', fullName: 'Alice Walker', email: 'alice@x.y', phone: '555', dob: '1990' } },
    };
    const scrubbed = scrubDeep(event);
    expect(JSON.stringify(scrubbed)).not.toMatch(/Jane|male|secret|Alice|Walker|alice@|555|1990/);
    expect(scrubbed.request.query_string[1]).toEqual(['clinic_id', 'c1']);
    expect(scrubbed.extra.count).toBe(2);
    // the original is left as it was
    expect(event.extra.patient_name).toBe('Jane');
  });
});

describe('envelope scrubbing', () => {
  it('scrubs every item, fixes text lengths and drops unreadable bytes', () => {
    const recording = '{"segment_id":0}\n[{"type":4,"data":{"href":"https://x/patient?patient_name=Zelda"}}]';
    const envelope = [
      { event_id: '1', trace: { transaction: '/patient?patient_sex=female' } },
      [
        [{ type: 'replay_event' }, { urls: ['https://x/patient?patient_name=Zelda'] }],
        [{ type: 'replay_recording', length: recording.length }, recording],
        [{ type: 'attachment', length: 2 }, new Uint8Array([0xff, 0xfe])],
        [{ type: 'attachment', length: 5 }, new TextEncoder().encode('state')],
      ],
    ];
    const [headers, items] = scrubEnvelope(envelope) as unknown as [unknown, Array<[Record<string, unknown>, unknown]>];
    expect(JSON.stringify([headers, items])).not.toMatch(/Zelda|female/);
    expect(items.map(([header]) => header.type)).toEqual(['replay_event', 'replay_recording', 'attachment']);
    const [recordingHeader, scrubbedRecording] = items[1]!;
    expect(recordingHeader.length).toBe(new TextEncoder().encode(scrubbedRecording as string).length);
    expect(items[2]).toEqual([{ type: 'attachment', length: 5 }, 'state']);
  });
});
