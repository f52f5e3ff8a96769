import { createRemoteJWKSet, decodeProtectedHeader, jwtVerify } from 'jose';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  DEFAULT_CLIENT_ID,
  GLOBAL_ROLES_CLAIM,
  startIdentityServer,
  type FixtureUser,
  type RunningIdentityServer,
} from '../src';
import { CookieJar, get, location, pkcePair, postForm } from './oidcClient';

const AUDIENCE = 'https://api.quorvane.test';
const REDIRECT_URI = 'http://localhost:3000/auth/authorize';
const CUSTOM_SCHEME_REDIRECT = 'quorvane://localhost/auth/authorize.html';
const RETURN_TO = 'http://localhost:3000';
const ALL_SCOPES = 'openid profile email read:scan list:patients list:inference_models';

let identity: RunningIdentityServer;

beforeAll(async () => {
  identity = await startIdentityServer({
    port: 0,
    audience: AUDIENCE,
    clientId: DEFAULT_CLIENT_ID,
    redirectUris: [REDIRECT_URI, CUSTOM_SCHEME_REDIRECT],
    logoutUrls: [RETURN_TO, 'quorvane://localhost/index.html'],
  });
});

afterAll(async () => {
  await identity?.close();
});

interface AuthorizeOptions {
  scope?: string;
  redirectUri?: string;
  prompt?: string;
  responseMode?: string;
  screenHint?: string;
  challenge?: string | null;
  audience?: string;
}

function authorizeUrl(options: AuthorizeOptions = {}, state = 'state-1', nonce = 'nonce-1'): string {
  const url = new URL('/authorize', identity.issuer);
  const params: Record<string, string | undefined> = {
    client_id: DEFAULT_CLIENT_ID,
    response_type: 'code',
    response_mode: options.responseMode ?? 'query',
    redirect_uri: options.redirectUri ?? REDIRECT_URI,
    scope: options.scope ?? ALL_SCOPES,
    audience: options.audience ?? AUDIENCE,
    state,
    nonce,
    prompt: options.prompt,
    screen_hint: options.screenHint,
    code_challenge: options.challenge === null ? undefined : options.challenge,
    code_challenge_method: options.challenge === null ? undefined : 'S256',
    auth0Client: 'eyJuYW1lIjoidGVzdCJ9',
  };
  for (const [key, value] of Object.entries(params)) if (value !== undefined) url.searchParams.set(key, value);
  return url.href;
}

/** Runs the redirect sign-in up to the callback address; returns that address. */
async function signIn(jar: CookieJar, user: FixtureUser['key'], options: AuthorizeOptions): Promise<URL> {
  const start = await get(authorizeUrl(options), jar);
  expect(start.status).toBe(303);
  const interaction = location(start, identity.issuer);
  expect(interaction.pathname).toMatch(/^\/interaction\//);

  const pageResponse = await get(interaction.href, jar);
  expect(pageResponse.status).toBe(200);
  await pageResponse.text();

  const chosen = await postForm(`${interaction.href}/login`, { user }, jar);
  expect(chosen.status).toBe(303);
  const resume = await get(location(chosen, identity.issuer).href, jar);
  expect(resume.status).toBe(303);
  return location(resume, identity.issuer);
}

async function exchange(code: string, verifier: string | undefined, redirectUri = REDIRECT_URI) {
  const form: Record<string, string> = {
    grant_type: 'authorization_code',
    client_id: DEFAULT_CLIENT_ID,
    code,
    redirect_uri: redirectUri,
  };
  if (verifier !== undefined) form.code_verifier = verifier;
  const response = await postForm(new URL('/oauth/token', identity.issuer).href, form);
  return { status: response.status, body: (await response.json()) as Record<string, string> };
}

async function signedInSession(user: FixtureUser['key'] = 'clinician') {
  const jar = new CookieJar();
  const { verifier, challenge } = pkcePair();
  const callback = await signIn(jar, user, { challenge });
  const code = callback.searchParams.get('code') as string;
  return { jar, verifier, code, callback };
}

describe('authorisation code with PKCE', () => {
  it('returns the code and state to the exact callback address and exchanges it for RS256 tokens', async () => {
    const { verifier, code, callback } = await signedInSession('administrator');
    expect(`${callback.origin}${callback.pathname}`).toBe(REDIRECT_URI);
    expect(callback.searchParams.get('state')).toBe('state-1');

    const { status, body } = await exchange(code, verifier);
    expect(status).toBe(200);
    expect(body.token_type).toBe('Bearer');

    const keys = createRemoteJWKSet(new URL(identity.jwksUri));
    const id = await jwtVerify(body.id_token, keys, { issuer: identity.issuer, audience: DEFAULT_CLIENT_ID });
    expect(id.protectedHeader.alg).toBe('RS256');
    expect(id.payload).toMatchObject({
      sub: 'auth0|fixture-administrator',
      nonce: 'nonce-1',
      email: 'ada.administrator@quorvane.test',
      [GLOBAL_ROLES_CLAIM]: ['Quorvane Admin'],
    });

    const access = await jwtVerify(body.access_token, keys, { issuer: identity.issuer, audience: AUDIENCE });
    expect(decodeProtectedHeader(body.access_token).alg).toBe('RS256');
    expect(String(access.payload.scope).split(' ').sort()).toEqual(
      ['list:inference_models', 'list:patients', 'read:scan'],
    );
    expect(access.payload.sub).toBe('auth0|fixture-administrator');
    expect(access.payload[GLOBAL_ROLES_CLAIM]).toEqual(['Quorvane Admin']);
  });

  it('leaves the roles claim out for a user who has none', async () => {
    const { verifier, code } = await signedInSession('outsider');
    const { body } = await exchange(code, verifier);
    const keys = createRemoteJWKSet(new URL(identity.jwksUri));
    const id = await jwtVerify(body.id_token, keys, { issuer: identity.issuer, audience: DEFAULT_CLIENT_ID });
    expect(id.payload).not.toHaveProperty(GLOBAL_ROLES_CLAIM);
  });

  it.each([
    ['no verifier', undefined],
    ['a wrong verifier', 'x'.repeat(43)],
  ])('refuses the exchange with %s', async (_name, verifier) => {
    const { code } = await signedInSession();
    const { status, body } = await exchange(code, verifier);
    expect(status).toBe(400);
    expect(body.error).toBe('invalid_grant');
  });

  it('refuses a code used a second time', async () => {
    const { verifier, code } = await signedInSession();
    expect((await exchange(code, verifier)).status).toBe(200);
    const again = await exchange(code, verifier);
    expect(again.status).toBe(400);
    expect(again.body.error).toBe('invalid_grant');
  });

  it('requires a code challenge', async () => {
    const response = await get(authorizeUrl({ challenge: null }), new CookieJar());
    const callback = location(response, identity.issuer);
    expect(callback.searchParams.get('error')).toBe('invalid_request');
  });

  it('accepts the desktop shell custom-scheme callback and refuses an address that is not registered exactly', async () => {
    const { challenge, verifier } = pkcePair();
    const callback = await signIn(new CookieJar(), 'clinician', { challenge, redirectUri: CUSTOM_SCHEME_REDIRECT });
    expect(callback.href.startsWith(`${CUSTOM_SCHEME_REDIRECT}?`)).toBe(true);
    expect((await exchange(callback.searchParams.get('code') as string, verifier, CUSTOM_SCHEME_REDIRECT)).status).toBe(200);

    for (const redirectUri of ['http://localhost:3001/auth/authorize', `${REDIRECT_URI}/`, 'http://127.0.0.1:3000/auth/authorize']) {
      const response = await get(authorizeUrl({ challenge, redirectUri }), new CookieJar());
      expect(response.status, redirectUri).toBe(400);
      expect(response.headers.get('location')).toBeNull();
    }
  });

  it('refuses an audience other than the API', async () => {
    const { challenge } = pkcePair();
    const response = await get(authorizeUrl({ challenge, audience: 'https://elsewhere.test' }), new CookieJar());
    expect(location(response, identity.issuer).searchParams.get('error')).toBe('invalid_target');
  });

  it('shows the sign-up heading for the signup screen hint and sends access_denied when the user cancels', async () => {
    const jar = new CookieJar();
    const { challenge } = pkcePair();
    const start = await get(authorizeUrl({ challenge, screenHint: 'signup' }), jar);
    const interaction = location(start, identity.issuer);
    const html = await (await get(interaction.href, jar)).text();
    expect(html).toContain('Create your Quorvane account');
    expect(html).toContain('Ada Administrator');

    const cancelled = await postForm(`${interaction.href}/abort`, {}, jar);
    const callback = location(await get(location(cancelled, identity.issuer).href, jar), identity.issuer);
    expect(callback.searchParams.get('error')).toBe('access_denied');
    expect(callback.searchParams.get('state')).toBe('state-1');
  });
});

describe('silent authorisation', () => {
  function silentUrl(challenge: string, scope: string) {
    return authorizeUrl({ challenge, scope, prompt: 'none', responseMode: 'web_message' }, 'silent-state');
  }

  function webMessage(html: string): Record<string, string> {
    const match = /var data = (\{.*?\});/s.exec(html);
    if (!match) throw new Error('no web message in the page');
    return (JSON.parse(match[1]) as { response: Record<string, string> }).response;
  }

  it('answers a hidden-frame request with a fresh code while the session lives, for just the scopes asked', async () => {
    const { jar } = await signedInSession('clinician');
    const { challenge, verifier } = pkcePair();
    const response = await get(silentUrl(challenge, 'openid inference:inference_models'), jar);
    expect(response.status).toBe(200);
    const message = webMessage(await response.text());
    expect(message.state).toBe('silent-state');

    const { status, body } = await exchange(message.code, verifier);
    expect(status).toBe(200);
    const keys = createRemoteJWKSet(new URL(identity.jwksUri));
    const access = await jwtVerify(body.access_token, keys, { issuer: identity.issuer, audience: AUDIENCE });
    expect(access.payload.scope).toBe('inference:inference_models');
  });

  it('answers login_required without a session', async () => {
    const { challenge } = pkcePair();
    const response = await get(silentUrl(challenge, ALL_SCOPES), new CookieJar());
    expect(webMessage(await response.text())).toMatchObject({ error: 'login_required', state: 'silent-state' });
  });
});

describe('sign-out', () => {
  const logoutUrl = (returnTo: string) =>
    `${identity.origin}/v2/logout?${new URLSearchParams({ client_id: DEFAULT_CLIENT_ID, returnTo })}`;

  it('ends the session and returns to an allowed address', async () => {
    const { jar } = await signedInSession();
    const response = await get(logoutUrl(RETURN_TO), jar);
    expect(response.status).toBe(302);
    expect(response.headers.get('location')).toBe(RETURN_TO);

    const { challenge } = pkcePair();
    const silent = await get(authorizeUrl({ challenge, prompt: 'none' }), jar);
    expect(location(silent, identity.issuer).searchParams.get('error')).toBe('login_required');
  });

  it.each(['http://localhost:3000/', 'http://localhost:3001', 'https://evil.test/index.html'])(
    'refuses the return address %s and keeps the session',
    async (returnTo) => {
      const { jar } = await signedInSession();
      const response = await get(logoutUrl(returnTo), jar);
      expect(response.status).toBe(400);
      expect(response.headers.get('location')).toBeNull();

      const { challenge } = pkcePair();
      const silent = await get(authorizeUrl({ challenge, prompt: 'none' }), jar);
      expect(location(silent, identity.issuer).searchParams.get('code')).toBeTruthy();
    },
  );
});

describe('published keys and cross-origin access', () => {
  it('publishes only the public half of the RS256 key', async () => {
    const response = await get(identity.jwksUri);
    const { keys } = (await response.json()) as { keys: Record<string, string>[] };
    expect(keys).toHaveLength(1);
    expect(keys[0]).toMatchObject({ kty: 'RSA', alg: 'RS256', use: 'sig' });
    expect(keys[0]).not.toHaveProperty('d');
  });

  it('lets the application origins call the token endpoint and no other', async () => {
    const preflight = (origin: string) =>
      fetch(new URL('/oauth/token', identity.issuer), {
        method: 'OPTIONS',
        headers: {
          origin,
          'access-control-request-method': 'POST',
          'access-control-request-headers': 'content-type,auth0-client',
        },
      });
    for (const origin of ['http://localhost:3000', 'quorvane://localhost']) {
      const response = await preflight(origin);
      expect(response.headers.get('access-control-allow-origin'), origin).toBe(origin);
    }
    const { challenge, verifier } = pkcePair();
    const callback = await signIn(new CookieJar(), 'clinician', { challenge });
    const foreign = await fetch(new URL('/oauth/token', identity.issuer), {
      method: 'POST',
      headers: { origin: 'https://evil.test', 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({
        grant_type: 'authorization_code',
        client_id: DEFAULT_CLIENT_ID,
        code: callback.searchParams.get('code') as string,
        redirect_uri: REDIRECT_URI,
        code_verifier: verifier,
      }),
    });
    expect(foreign.headers.get('access-control-allow-origin')).toBeNull();
  });
});

describe('test switch: every sign-in session ends', () => {
  let switched: RunningIdentityServer;
  const silent = async (jar: CookieJar) => {
    const { challenge } = pkcePair();
    const url = authorizeUrl({ challenge, prompt: 'none' }).replace(identity.origin, switched.origin);
    return location(await get(url, jar), switched.issuer).searchParams;
  };
  const endSessions = (headers: Record<string, string>, body?: string) =>
    fetch(`${switched.origin}/__test/end-sessions`, { method: 'POST', headers, body });

  beforeAll(async () => {
    switched = await startIdentityServer(
      { port: 0, audience: AUDIENCE, clientId: DEFAULT_CLIENT_ID, redirectUris: [REDIRECT_URI], logoutUrls: [RETURN_TO] },
      undefined,
      { testMode: true },
    );
  });
  afterAll(async () => {
    await switched?.close();
  });

  it('makes silent sign-in answer login_required until the user signs in again', async () => {
    const jar = new CookieJar();
    const signInHere = async () => {
      const { challenge } = pkcePair();
      const start = await get(authorizeUrl({ challenge }).replace(identity.origin, switched.origin), jar);
      const interaction = location(start, switched.issuer);
      await (await get(interaction.href, jar)).text();
      const chosen = await postForm(`${interaction.href}/login`, { user: 'clinician' }, jar);
      await get(location(chosen, switched.issuer).href, jar);
    };
    await signInHere();
    expect((await silent(jar)).get('code')).toBeTruthy();

    const ended = await endSessions({ 'content-type': 'application/json' }, '{}');
    expect(ended.status).toBe(200);
    expect((await silent(jar)).get('error')).toBe('login_required');

    await signInHere();
    expect((await silent(jar)).get('code')).toBeTruthy();
  });

  it('takes JSON only, and exists only in test mode', async () => {
    expect((await endSessions({ 'content-type': 'text/plain' }, '{}')).status).toBe(415);
    expect((await endSessions({ 'content-type': 'application/json' }, '{"all":true}')).status).toBe(400);
    const response = await fetch(`${identity.origin}/__test/end-sessions`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: '{}',
    });
    expect(response.status).toBe(404);
  });
});
