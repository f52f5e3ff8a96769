import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { JWK } from 'jose';
import type Provider from 'oidc-provider';
import { testControlRefusal } from '../../listen';
import { createStandInServer } from '../../tls';
import {
  AUTHORIZE_PATH,
  IDENTITY_LISTEN_ADDRESS,
  JWKS_PATH,
  LOGOUT_PATH,
  identityIssuer,
  identitySettingsFromEnv,
  type IdentitySettings,
} from './config';
import { createIdentityProvider, generateSigningKey } from './provider';
import { renderMessagePage, renderSignInPage } from './signInPage';
import { FIXTURE_USERS, type FixtureUser } from './users';

type KoaContext = Parameters<Parameters<Provider['use']>[0]>[0];

export interface RunningIdentityServer {
  issuer: string;
  origin: string;
  jwksUri: string;
  port: number;
  settings: IdentitySettings;
  provider: Provider;
  close(): Promise<void>;
}

/** Options of the stand-in itself, beside the provider's settings. */
export interface IdentityServerOptions {
  /** Offers the test switches (QUORVANE_IDENTITY_TEST_MODE=1). */
  testMode?: boolean;
}

const MAX_FORM_BYTES = 4096;

async function readBody(ctx: KoaContext): Promise<string> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of ctx.req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > MAX_FORM_BYTES) ctx.throw(413, 'form too large');
    chunks.push(chunk);
  }
  return Buffer.concat(chunks).toString('utf8');
}

async function readForm(ctx: KoaContext): Promise<URLSearchParams> {
  return new URLSearchParams(await readBody(ctx));
}

function page(ctx: KoaContext, status: number, html: string): void {
  ctx.status = status;
  ctx.type = 'html';
  ctx.set('Cache-Control', 'no-store');
  ctx.body = html;
}

/**
 * A test that cannot press buttons (the desktop program under Xvfb) names the
 * fixture user its sign-in page chooses at once; honoured only with the
 * provider's test mode on.
 */
export function automaticSignInUser(): FixtureUser | undefined {
  if (process.env.QUORVANE_IDENTITY_TEST_MODE !== '1') return undefined;
  const key = process.env.QUORVANE_IDENTITY_TEST_SIGN_IN_AS;
  if (key === undefined || key === '') return undefined;
  const user = FIXTURE_USERS.find((candidate) => candidate.key === key);
  if (!user) throw new Error(`QUORVANE_IDENTITY_TEST_SIGN_IN_AS names no fixture user: ${key}`);
  return user;
}

async function signIn(provider: Provider, ctx: KoaContext, user: FixtureUser) {
  const returnTo = await provider.interactionResult(
    ctx.req,
    ctx.res,
    { login: { accountId: user.sub } },
    { mergeWithLastSubmission: false },
  );
  ctx.status = 303;
  ctx.redirect(returnTo);
}

/** The hosted sign-in page and its two answers. */
async function handleInteraction(provider: Provider, ctx: KoaContext, uid: string, action: string | undefined) {
  const details = await provider.interactionDetails(ctx.req, ctx.res);
  if (details.uid !== uid) {
    page(ctx, 400, renderMessagePage('Sign-in expired', 'Start the sign-in again from the application.'));
    return;
  }
  if (ctx.method === 'GET' && action === undefined) {
    const automatic = automaticSignInUser();
    if (automatic) {
      await signIn(provider, ctx, automatic);
      return;
    }
    page(ctx, 200, renderSignInPage(uid, details.params.screen_hint));
    return;
  }
  if (ctx.method !== 'POST') ctx.throw(405);

  if (action === 'login') {
    const form = await readForm(ctx);
    const user = FIXTURE_USERS.find((candidate) => candidate.key === form.get('user'));
    if (!user) {
      page(ctx, 400, renderMessagePage('Unknown user', 'Choose one of the listed users.'));
      return;
    }
    await signIn(provider, ctx, user);
    return;
  }
  if (action === 'abort') {
    const returnTo = await provider.interactionResult(
      ctx.req,
      ctx.res,
      { error: 'access_denied', error_description: 'End-User aborted interaction' },
      { mergeWithLastSubmission: false },
    );
    ctx.status = 303;
    ctx.redirect(returnTo);
    return;
  }
  ctx.throw(404);
}

/**
 * Sign-out as the SDK asks for it: `client_id` and an optional `returnTo`,
 * which must be one of that client's registered return addresses exactly.
 */
async function handleLogout(provider: Provider, settings: IdentitySettings, ctx: KoaContext) {
  const clientId = ctx.query.client_id;
  const returnTo = ctx.query.returnTo;
  if (returnTo !== undefined) {
    const allowed =
      clientId === settings.clientId && typeof returnTo === 'string' && settings.logoutUrls.includes(returnTo);
    if (!allowed) {
      page(
        ctx,
        400,
        renderMessagePage('Sign-out refused', 'The return address is not an allowed sign-out address of this application.'),
      );
      return;
    }
  }

  const session = await provider.Session.get(ctx);
  for (const { grantId } of Object.values(session.authorizations ?? {})) {
    if (grantId) await (await provider.Grant.find(grantId))?.destroy();
  }
  await session.destroy();
  ctx.cookies.set(provider.cookieName('session'), null, { path: '/', signed: true });

  if (typeof returnTo === 'string') {
    // Sent as registered: the web server's redirect helper would rewrite it.
    ctx.status = 302;
    ctx.set('Location', returnTo);
  } else {
    page(ctx, 200, renderMessagePage('Signed out', 'You have been signed out of Quorvane.'));
  }
}

function answerJson(ctx: KoaContext, status: number, body: unknown): void {
  ctx.status = status;
  ctx.type = 'application/json';
  ctx.set('Cache-Control', 'no-store');
  ctx.body = JSON.stringify(body);
}

/**
 * Sign-in sessions begun at or before this time (seconds since the epoch)
 * count as ended: the provider answers a silent request with
 * "login_required", as it does once a session has run out, and the user must
 * sign in again. Set by the test switch that ends every session.
 */
interface SessionCut {
  endedAt: number | undefined;
}

async function endSessionIfCut(provider: Provider, ctx: KoaContext, cut: SessionCut): Promise<void> {
  if (cut.endedAt === undefined) return;
  const session = await provider.Session.get(ctx);
  if (session.accountId && (session.loginTs ?? 0) <= cut.endedAt) await session.destroy();
}

/** The stand-in's test switches: JSON only, from no other origin, in test mode only. */
async function handleTestSwitch(ctx: KoaContext, cut: SessionCut, testMode: boolean): Promise<void> {
  const refusal = testControlRefusal(ctx.req, testMode);
  if (refusal) {
    answerJson(ctx, refusal.status, { error: refusal.error });
    return;
  }
  if (ctx.method === 'POST' && ctx.path === '/__test/end-sessions') {
    // Takes no body or an empty JSON object: there is nothing to choose.
    const text = (await readBody(ctx)).trim();
    let body: unknown = {};
    try {
      if (text !== '') body = JSON.parse(text);
    } catch {
      body = undefined;
    }
    if (typeof body !== 'object' || body === null || Array.isArray(body) || Object.keys(body).length > 0) {
      answerJson(ctx, 400, { error: 'end-sessions takes an empty JSON object' });
      return;
    }
    const now = Date.now();
    const endedAt = Math.floor(now / 1000);
    cut.endedAt = endedAt;
    // Login times count whole seconds: answer once the second has turned, so
    // that a sign-in made after the answer is never counted as ended.
    await new Promise((resolve) => setTimeout(resolve, (endedAt + 1) * 1000 - now));
    answerJson(ctx, 200, { ok: true });
    return;
  }
  answerJson(ctx, 404, { error: `No control ${ctx.method} ${ctx.path}` });
}

/** A path segment decoded, or undefined when its percent-encoding is broken or not UTF-8. */
function decodedSegment(segment: string): string | undefined {
  try {
    return decodeURIComponent(segment);
  } catch {
    return undefined;
  }
}

function installRoutes(provider: Provider, settings: IdentitySettings, testMode: boolean): void {
  const cut: SessionCut = { endedAt: undefined };
  provider.use(async (ctx, next) => {
    if (ctx.path.startsWith('/__test/')) {
      await handleTestSwitch(ctx, cut, testMode);
      return;
    }
    if (ctx.path === AUTHORIZE_PATH) await endSessionIfCut(provider, ctx, cut);
    const interaction = /^\/interaction\/([^/]+)(?:\/(login|abort))?$/.exec(ctx.path);
    if (interaction) {
      const uid = decodedSegment(interaction[1]);
      if (uid === undefined) {
        answerJson(ctx, 400, { error: 'The request address is not valid: broken percent-encoding or not UTF-8' });
        return;
      }
      await handleInteraction(provider, ctx, uid, interaction[2]);
      return;
    }
    if (ctx.path === LOGOUT_PATH && ctx.method === 'GET') {
      await handleLogout(provider, settings, ctx);
      return;
    }
    await next();
  });
}

/**
 * Starts the identity provider on the loopback interface. Port 0 picks a free
 * port; the issuer follows the port actually bound.
 */
export async function startIdentityServer(
  overrides: Partial<IdentitySettings> = {},
  signingKey?: JWK,
  { testMode = process.env.QUORVANE_IDENTITY_TEST_MODE === '1' }: IdentityServerOptions = {},
): Promise<RunningIdentityServer> {
  const base = { ...identitySettingsFromEnv(), ...overrides };
  const server: Server = createStandInServer();
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(base.port, IDENTITY_LISTEN_ADDRESS, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const port = (server.address() as AddressInfo).port;
  const settings: IdentitySettings = { ...base, port, issuer: base.issuer ?? identityIssuer(port) };
  let provider: Provider;
  try {
    provider = await createIdentityProvider(settings, signingKey ?? (await generateSigningKey()));
  } catch (error) {
    server.close();
    throw error;
  }
  installRoutes(provider, settings, testMode);
  server.on('request', provider.callback());

  const issuer = settings.issuer as string;
  return {
    issuer,
    origin: new URL(issuer).origin,
    jwksUri: new URL(JWKS_PATH, issuer).href,
    port,
    settings,
    provider,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.close((error) => (error ? reject(error) : resolve()));
        server.closeAllConnections();
      }),
  };
}
