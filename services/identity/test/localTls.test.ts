// The stand-ins over HTTPS (services/start.ts --tls) and the identity
// provider's test-only automatic sign-in.
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { X509Certificate } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import { TLS_CERTIFICATE_VARIABLE, TLS_KEY_VARIABLE, ensureLocalCertificate } from '../../tls';
import { startIdentityServer } from '../src';
import { automaticSignInUser } from '../src/server';

const saved = { ...process.env };
afterEach(() => {
  for (const name of [TLS_CERTIFICATE_VARIABLE, TLS_KEY_VARIABLE, 'QUORVANE_IDENTITY_TEST_MODE', 'QUORVANE_IDENTITY_TEST_SIGN_IN_AS']) {
    if (saved[name] === undefined) delete process.env[name];
    else process.env[name] = saved[name];
  }
});

function getJson(url: string, ca: Buffer): Promise<Record<string, unknown>> {
  return new Promise((resolve, reject) => {
    request(url, { ca }, (res) => {
      let body = '';
      res.on('data', (chunk: Buffer) => (body += chunk.toString()));
      res.on('end', () => resolve(JSON.parse(body) as Record<string, unknown>));
    })
      .on('error', reject)
      .end();
  });
}

describe('stand-ins over HTTPS', () => {
  it('makes one certificate for localhost and 127.0.0.1, keeps its key private, and reuses it', () => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-tls-'));
    try {
      const files = ensureLocalCertificate(join(folder, 'tls'));
      const certificate = new X509Certificate(readFileSync(files.certificatePath));
      expect(certificate.checkHost('localhost')).toBe('localhost');
      expect(certificate.checkIP('127.0.0.1')).toBe('127.0.0.1');
      expect(certificate.checkHost('example.com')).toBeUndefined();
      expect(statSync(files.keyPath).mode & 0o077).toBe(0);
      const again = ensureLocalCertificate(join(folder, 'tls'));
      expect(readFileSync(again.certificatePath).equals(readFileSync(files.certificatePath))).toBe(true);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it('serves the identity provider with an https issuer that a client trusting only that certificate reaches', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-tls-'));
    const files = ensureLocalCertificate(folder);
    process.env[TLS_CERTIFICATE_VARIABLE] = files.certificatePath;
    process.env[TLS_KEY_VARIABLE] = files.keyPath;
    const identity = await startIdentityServer({ port: 0 });
    try {
      expect(identity.issuer).toBe(`https://localhost:${identity.port}/`);
      const ca = readFileSync(files.certificatePath);
      const discovery = await getJson(`https://127.0.0.1:${identity.port}/.well-known/openid-configuration`, ca);
      expect(discovery.issuer).toBe(identity.issuer);
    } finally {
      await identity.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('automatic sign-in for tests', () => {
  it.each([
    { mode: undefined, user: 'clinician', expected: undefined },
    { mode: '0', user: 'clinician', expected: undefined },
    { mode: '1', user: undefined, expected: undefined },
    { mode: '1', user: 'clinician', expected: 'auth0|fixture-clinician' },
  ])('test mode $mode, user $user', ({ mode, user, expected }) => {
    if (mode === undefined) delete process.env.QUORVANE_IDENTITY_TEST_MODE;
    else process.env.QUORVANE_IDENTITY_TEST_MODE = mode;
    if (user === undefined) delete process.env.QUORVANE_IDENTITY_TEST_SIGN_IN_AS;
    else process.env.QUORVANE_IDENTITY_TEST_SIGN_IN_AS = user;
    expect(automaticSignInUser()?.sub).toBe(expected);
  });

  it('refuses a name that is no fixture user', () => {
    process.env.QUORVANE_IDENTITY_TEST_MODE = '1';
    process.env.QUORVANE_IDENTITY_TEST_SIGN_IN_AS = 'mallory';
    expect(() => automaticSignInUser()).toThrow(/no fixture user/);
  });
});
