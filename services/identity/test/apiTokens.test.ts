import { startApiServer, type RunningApiServer } from '@quorvane/api-service';
import { SignJWT, decodeJwt, generateKeyPair } from 'jose';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_CLIENT_ID, startIdentityServer, type RunningIdentityServer } from '../src';
import { CookieJar, get, location, pkcePair, postForm } from './oidcClient';

// The API server trusts exactly the keys the identity provider publishes.

const AUDIENCE = 'https://localhost';
const REDIRECT_URI = 'http://localhost:3000/auth/authorize';

let identity: RunningIdentityServer;
let api: RunningApiServer;

beforeAll(async () => {
  identity = await startIdentityServer({
    port: 0,
    audience: AUDIENCE,
    clientId: DEFAULT_CLIENT_ID,
    redirectUris: [REDIRECT_URI],
    logoutUrls: [],
  });
  api = await startApiServer({
    host: '127.0.0.1',
    port: 0,
    databasePath: ':memory:',
    auth: { jwksUrl: identity.jwksUri, issuer: identity.issuer, audience: AUDIENCE },
    testMode: false,
    allowedOrigins: [],
    seedDevelopmentFixtures: true,
  });
});

afterAll(async () => {
  await api?.close();
  await identity?.close();
});

async function signInForAccessToken(): Promise<string> {
  const jar = new CookieJar();
  const { verifier, challenge } = pkcePair();
  const authorize = new URL('/authorize', identity.issuer);
  for (const [key, value] of Object.entries({
    client_id: DEFAULT_CLIENT_ID,
    response_type: 'code',
    redirect_uri: REDIRECT_URI,
    scope: 'openid profile email',
    audience: AUDIENCE,
    state: 's',
    nonce: 'n',
    code_challenge: challenge,
    code_challenge_method: 'S256',
  })) {
    authorize.searchParams.set(key, value);
  }
  const interaction = location(await get(authorize.href, jar), identity.issuer);
  const chosen = await postForm(`${interaction.href}/login`, { user: 'clinician' }, jar);
  const callback = location(await get(location(chosen, identity.issuer).href, jar), identity.issuer);
  const token = await postForm(new URL('/oauth/token', identity.issuer).href, {
    grant_type: 'authorization_code',
    client_id: DEFAULT_CLIENT_ID,
    code: callback.searchParams.get('code') as string,
    redirect_uri: REDIRECT_URI,
    code_verifier: verifier,
  });
  return ((await token.json()) as { access_token: string }).access_token;
}

async function associatedUsers(token: string) {
  const response = await fetch(`${api.url}/trpc/users.get_associated_quorvane_users`, {
    headers: { Authorization: `Bearer ${token}`, 'content-type': 'application/json' },
  });
  return (await response.json()) as { result?: { data: { uid: string; email?: string }[] }; error?: { message: string } };
}

describe('API server and identity provider', () => {
  it('accepts an access token the identity provider issued', async () => {
    const answer = await associatedUsers(await signInForAccessToken());
    expect(answer.error).toBeUndefined();
    expect(answer.result?.data.map((user) => user.email)).toEqual(['colin.clinician@quorvane.test']);
  });

  it('refuses the same claims signed by another key', async () => {
    const genuine = decodeJwt(await signInForAccessToken());
    const { privateKey } = await generateKeyPair('RS256');
    const forged = await new SignJWT(genuine)
      .setProtectedHeader({ alg: 'RS256', typ: 'at+jwt' })
      .sign(privateKey);
    const answer = await associatedUsers(forged);
    expect(answer.result).toBeUndefined();
    expect(answer.error?.message).toMatch(/signature is not valid/);
  });
});
