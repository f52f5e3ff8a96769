// HTTPS for the local stand-ins. Production builds of the web client only talk
// HTTPS to the API server, the identity provider, the inference service and
// the release server, so `services/start.ts --tls` serves every stand-in over
// HTTPS with a certificate made on this machine for localhost and 127.0.0.1.
// The certificate and its key stay in the local data folder (ignored by git);
// the desktop development build is told to trust exactly that certificate.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { X509Certificate } from 'node:crypto';
import { readEnv } from './environment';

/** Set (by start.ts) to the certificate and key files when the stand-ins speak HTTPS. */
export const TLS_CERTIFICATE_VARIABLE = 'QUORVANE_STAND_INS_TLS_CERT';
export const TLS_KEY_VARIABLE = 'QUORVANE_STAND_INS_TLS_KEY';

export interface CertificateFiles {
  certificatePath: string;
  keyPath: string;
}

/** Made again a day before it runs out, so a long-lived data folder keeps working. */
const RENEW_BEFORE_MS = 24 * 60 * 60 * 1000;

function stillValid(certificatePath: string): boolean {
  try {
    const certificate = new X509Certificate(readFileSync(certificatePath));
    return Date.parse(certificate.validTo) - Date.now() > RENEW_BEFORE_MS && certificate.checkHost('localhost') !== undefined;
  } catch {
    return false;
  }
}

/**
 * The self-signed certificate of the stand-ins in `folder`, made with the
 * system's openssl when it is missing or about to run out. The key is
 * readable by its owner only.
 */
export function ensureLocalCertificate(folder: string): CertificateFiles {
  const certificatePath = path.join(folder, 'localhost.crt');
  const keyPath = path.join(folder, 'localhost.key');
  if (existsSync(keyPath) && stillValid(certificatePath)) return { certificatePath, keyPath };
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  execFileSync(
    'openssl',
    [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
      '-days', '30', '-subj', '/CN=localhost',
      '-addext', 'subjectAltName=DNS:localhost,IP:127.0.0.1',
      '-addext', 'basicConstraints=critical,CA:FALSE',
      '-addext', 'keyUsage=critical,digitalSignature',
      '-addext', 'extendedKeyUsage=serverAuth',
      '-keyout', keyPath, '-out', certificatePath,
    ],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  chmodSync(keyPath, 0o600);
  return { certificatePath, keyPath };
}

/** The certificate and key the stand-ins serve, when they speak HTTPS. */
export function standInTlsFiles(): CertificateFiles | undefined {
  const certificatePath = readEnv(TLS_CERTIFICATE_VARIABLE);
  const keyPath = readEnv(TLS_KEY_VARIABLE);
  if (certificatePath === undefined && keyPath === undefined) return undefined;
  if (certificatePath === undefined || keyPath === undefined) {
    throw new Error(`${TLS_CERTIFICATE_VARIABLE} and ${TLS_KEY_VARIABLE} are set together`);
  }
  return { certificatePath, keyPath };
}

/** "https" when the stand-ins speak HTTPS, otherwise "http". */
export function standInScheme(): 'http' | 'https' {
  return standInTlsFiles() ? 'https' : 'http';
}

/** An HTTP server, or an HTTPS one with the stand-ins' certificate when they speak HTTPS. */
export function createStandInServer(handler?: http.RequestListener): http.Server {
  const files = standInTlsFiles();
  if (!files) return handler ? http.createServer(handler) : http.createServer();
  const options = { cert: readFileSync(files.certificatePath), key: readFileSync(files.keyPath) };
  return (handler ? https.createServer(options, handler) : https.createServer(options)) as unknown as http.Server;
}
