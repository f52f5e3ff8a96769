import type { IncomingMessage, ServerResponse } from 'node:http';
import { identityEndpointsFromEnv } from '@quorvane/identity-service/config';
import { listenOnLoopback, portFromEnvironment, readBody, testControlRefusal, testModeFromEnvironment } from '../../listen';
import {
  DEFAULT_INFERENCE_PORT,
  FAILURE_CONTROL_PATH,
  INFERENCE_PATH,
  LIST_MODELS_SCOPE,
  MODELS_PATH,
  REQUEST_LOG_PATH,
  RUN_INFERENCE_SCOPE,
  allowedOriginsFromEnv,
} from './config';
import { INFERENCE_MODELS, biologicalAgeOf, inferenceRequestSchema } from './models';
import { createTokenVerifier, type TokenVerifierSettings } from './tokens';

/**
 * Failures a test can switch on, answered by both endpoints instead of the real
 * answer (after the token check, except for "unauthorized").
 */
export const FAILURE_MODES = [
  'unauthorized',
  'server-error',
  'non-json',
  'extra-field',
  'age-as-text',
  'listing-as-object',
] as const;
export type FailureMode = (typeof FAILURE_MODES)[number];

/** Status text of the switched-on server error, so clients can show it. */
export const SERVER_ERROR_STATUS_TEXT = 'Inference Engine Unavailable';

export interface InferenceServerOptions {
  port?: number;
  allowedOrigins?: string[];
  tokens?: TokenVerifierSettings;
  failure?: FailureMode | null;
  /** Offers the failure switch over HTTP; QUORVANE_STAND_INS_TEST_MODE=1 by default. */
  testMode?: boolean;
}

/** One request to an endpoint, as the log keeps it: never the token, never the scan. */
export interface LoggedInferenceRequest {
  method: string;
  path: string;
  status: number;
  model?: string;
}

export interface RunningInferenceServer {
  url: string;
  close(): Promise<void>;
  setFailureMode(mode: FailureMode | null): void;
  requests(): LoggedInferenceRequest[];
  clearRequests(): void;
}

const MAX_REQUEST_BYTES = 2 * 1024 * 1024;

function send(response: ServerResponse, status: number, body: unknown, statusText?: string): void {
  response.statusCode = status;
  if (statusText) response.statusMessage = statusText;
  response.setHeader('Content-Type', 'application/json');
  response.end(JSON.stringify(body));
}

function failureAnswer(response: ServerResponse, mode: FailureMode, path: string): boolean {
  switch (mode) {
    case 'unauthorized':
      send(response, 401, { error: 'invalid_token' }, 'Unauthorized');
      return true;
    case 'server-error':
      send(response, 500, { error: 'engine_unavailable' }, SERVER_ERROR_STATUS_TEXT);
      return true;
    case 'non-json':
      response.statusCode = 200;
      response.setHeader('Content-Type', 'text/html');
      response.end('<html><body>Maintenance</body></html>');
      return true;
    case 'extra-field':
      if (path === MODELS_PATH) send(response, 200, INFERENCE_MODELS.map((model) => ({ ...model, accuracy: 0.9 })));
      else send(response, 200, { biological_age: 42.5, confidence: 0.9 });
      return true;
    case 'age-as-text':
      if (path !== INFERENCE_PATH) return false;
      send(response, 200, { biological_age: '42.5' });
      return true;
    case 'listing-as-object':
      if (path !== MODELS_PATH) return false;
      send(response, 200, { models: INFERENCE_MODELS });
      return true;
  }
}

function applyCors(request: IncomingMessage, response: ServerResponse, allowed: Set<string>): void {
  const origin = request.headers.origin;
  if (origin && allowed.has(origin)) {
    response.setHeader('Access-Control-Allow-Origin', origin);
    response.setHeader('Vary', 'Origin');
    response.setHeader('Access-Control-Allow-Methods', 'GET, POST, OPTIONS');
    response.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type');
  }
}

export async function startInferenceServer(options: InferenceServerOptions = {}): Promise<RunningInferenceServer> {
  const port = options.port ?? portFromEnvironment('QUORVANE_INFERENCE_PORT', DEFAULT_INFERENCE_PORT);
  const allowedOrigins = new Set(options.allowedOrigins ?? allowedOriginsFromEnv());
  const identity = identityEndpointsFromEnv();
  const verify = createTokenVerifier(
    options.tokens ?? { issuer: identity.issuer, audience: identity.audience, jwks: new URL(identity.jwksUri) },
  );
  let failure: FailureMode | null = options.failure ?? (process.env.QUORVANE_INFERENCE_FAILURE as FailureMode) ?? null;
  if (failure !== null && !FAILURE_MODES.includes(failure)) failure = null;
  const testMode = options.testMode ?? testModeFromEnvironment();

  let log: LoggedInferenceRequest[] = [];

  async function handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    applyCors(request, response, allowedOrigins);
    const path = new URL(request.url ?? '/', 'http://localhost').pathname;

    if (request.method === 'OPTIONS') {
      response.statusCode = 204;
      response.end();
      return;
    }
    if (path === FAILURE_CONTROL_PATH && request.method === 'PUT') {
      const refusal = testControlRefusal(request, testMode);
      if (refusal) {
        send(response, refusal.status, { error: refusal.error });
        return;
      }
      // {"failure": "server-error"} switches a failure on, {"failure": null} off.
      let mode: unknown;
      try {
        mode = (JSON.parse((await readBody(request, 1024)).toString('utf8')) as { failure?: unknown } | null)?.failure;
      } catch {
        send(response, 400, { error: 'Request body is not JSON' });
        return;
      }
      if (mode !== null && !FAILURE_MODES.includes(mode as FailureMode)) {
        send(response, 400, { error: `Unknown failure mode: ${String(mode)}` });
        return;
      }
      failure = mode as FailureMode | null;
      send(response, 200, { failure });
      return;
    }

    if (path === REQUEST_LOG_PATH && (request.method === 'GET' || request.method === 'DELETE')) {
      const refusal = testControlRefusal(request, testMode);
      if (refusal) {
        send(response, refusal.status, { error: refusal.error });
        return;
      }
      if (request.method === 'DELETE') log = [];
      send(response, 200, log);
      return;
    }

    const endpoint =
      path === MODELS_PATH && request.method === 'GET'
        ? LIST_MODELS_SCOPE
        : path === INFERENCE_PATH && request.method === 'POST'
          ? RUN_INFERENCE_SCOPE
          : undefined;
    if (!endpoint) {
      send(response, 404, { error: 'Not found' });
      return;
    }
    const entry: LoggedInferenceRequest = { method: request.method ?? '', path, status: 0 };
    log.push(entry);
    response.once('finish', () => (entry.status = response.statusCode));

    if (failure === 'unauthorized' && failureAnswer(response, failure, path)) return;
    const token = await verify(request.headers.authorization, endpoint);
    if (!token.ok) {
      response.setHeader('WWW-Authenticate', `Bearer error="${token.error}", error_description="${token.description}"`);
      send(response, token.status, { error: token.error, error_description: token.description });
      return;
    }
    if (failure && failureAnswer(response, failure, path)) return;

    if (path === MODELS_PATH) {
      send(response, 200, INFERENCE_MODELS);
      return;
    }

    let body: unknown;
    try {
      body = JSON.parse((await readBody(request, MAX_REQUEST_BYTES)).toString('utf8'));
    } catch {
      send(response, 400, { error: 'Request body is not JSON' }, 'Bad Request');
      return;
    }
    const parsed = inferenceRequestSchema.safeParse(body);
    if (!parsed.success) {
      send(response, 400, { error: 'Invalid inference request', issues: parsed.error.issues }, 'Bad Request');
      return;
    }
    const { model_name, model_version, scan } = parsed.data;
    entry.model = `${model_name} ${model_version}`;
    if (!INFERENCE_MODELS.some((model) => model.model_name === model_name && model.model_version === model_version)) {
      send(response, 404, { error: `Unknown model ${model_name} ${model_version}` }, 'Unknown Model');
      return;
    }
    send(response, 200, { biological_age: biologicalAgeOf(scan) });
  }

  const running = await listenOnLoopback(port, (request, response) => {
    handle(request, response).catch((error: unknown) => {
      console.error('[inference] request failed:', error instanceof Error ? error.message : error);
      if (!response.headersSent) send(response, 500, { error: 'Internal error' });
      else response.end();
    });
  });

  return {
    ...running,
    setFailureMode(mode) {
      failure = mode;
    },
    requests: () => log.map((entry) => ({ ...entry })),
    clearRequests() {
      log = [];
    },
  };
}
