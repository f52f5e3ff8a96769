import type http from 'node:http';
import { z } from 'zod';
import {
  biometricSchema,
  clinicSchema,
  patientRefSchema,
  scanSessionAssessmentSchema,
  scanSessionSchema,
  scanTagRefSchema,
  uploadedScanSchema,
  uploadedScanSessionProfileSchema,
  zonesGroupDefinitionSchema,
} from '@quorvane/common';
import type { ApiStore } from './store/api_store';
import { testControlRefusal } from '../../listen';
import type { TestControls } from './test_controls';

// Test-only: exists when the server runs in test mode, answers loopback
// callers only, and is how tests seed records, inject faults and read the
// request log.

const seedSchema = z
  .object({
    users: z
      .array(
        z
          .object({
            uid: z.string().uuid(),
            auth0: z.string().optional(),
            email: z.string().optional(),
            phone: z.string().optional(),
            firstName: z.string().optional(),
            lastName: z.string().optional(),
            createdAt: z.number().int().nonnegative(),
          })
          .strict(),
      )
      .default([]),
    clinics: z.array(clinicSchema).default([]),
    patients: z.array(patientRefSchema).default([]),
    biometrics: z.array(biometricSchema).default([]),
    assessments: z.array(scanSessionAssessmentSchema).default([]),
    sessions: z.array(scanSessionSchema).default([]),
    scans: z.array(uploadedScanSchema).default([]),
    tags: z.array(scanTagRefSchema).default([]),
    zones_groups: z.array(zonesGroupDefinitionSchema).default([]),
    session_profiles: z.array(uploadedScanSessionProfileSchema).default([]),
  })
  .strict();

export type SeedFixtures = z.input<typeof seedSchema>;

const faultSchema = z
  .object({
    delay_ms: z.number().int().nonnegative().optional(),
    error: z
      .object({
        code: z.enum(['BAD_REQUEST', 'UNAUTHORIZED', 'FORBIDDEN', 'NOT_FOUND', 'CONFLICT', 'INTERNAL_SERVER_ERROR']),
        message: z.string(),
      })
      .strict()
      .optional(),
    drop_result: z.boolean().optional(),
    raw_body: z.string().optional(),
  })
  .strict();

const faultsSchema = z.record(z.string(), faultSchema);

export function isLoopback(address: string | undefined): boolean {
  return (
    address === '127.0.0.1' ||
    address === '::1' ||
    address === '::ffff:127.0.0.1' ||
    address === 'localhost' ||
    (address?.startsWith('127.') ?? false)
  );
}

export function seedStore(store: ApiStore, fixtures: SeedFixtures): void {
  const seed = seedSchema.parse(fixtures);
  store.transaction(() => {
    for (const user of seed.users) store.insertUser(user);
    for (const clinic of seed.clinics) store.insertClinic(clinic);
    for (const patient of seed.patients) store.insertClinicPatient(patient);
    for (const biometric of seed.biometrics) store.insertBiometric(biometric);
    for (const assessment of seed.assessments) store.insertAssessment(assessment);
    for (const session of seed.sessions) store.insertSession(session);
    for (const scan of seed.scans) store.insertScan(scan);
    for (const tag of seed.tags) store.insertTagRef(tag);
    for (const group of seed.zones_groups) store.saveZonesGroup(group);
    for (const profile of seed.session_profiles) store.saveSessionProfile(profile);
  });
}

async function readJson(req: http.IncomingMessage): Promise<unknown> {
  const chunks: Buffer[] = [];
  for await (const chunk of req) chunks.push(chunk as Buffer);
  const text = Buffer.concat(chunks).toString('utf8');
  return text ? JSON.parse(text) : {};
}

function answer(res: http.ServerResponse, status: number, body: unknown): void {
  res.statusCode = status;
  res.setHeader('content-type', 'application/json');
  res.end(JSON.stringify(body));
}

export async function handleControlRequest(
  req: http.IncomingMessage,
  res: http.ServerResponse,
  url: URL,
  { store, controls }: { store: ApiStore; controls: TestControls },
): Promise<void> {
  if (!isLoopback(req.socket.remoteAddress)) return answer(res, 403, { error: 'Loopback callers only' });
  // The surface exists only in test mode; it still takes no call a web page could make.
  const refusal = testControlRefusal(req, true);
  if (refusal) return answer(res, refusal.status, { error: refusal.error });
  const route = `${req.method} ${url.pathname}`;
  try {
    switch (route) {
      case 'POST /__test/reset':
        store.clearAll();
        controls.reset();
        return answer(res, 200, { ok: true });
      case 'POST /__test/seed':
        seedStore(store, (await readJson(req)) as SeedFixtures);
        return answer(res, 200, { ok: true });
      case 'PUT /__test/faults':
        controls.faults.clear();
        for (const [path, fault] of Object.entries(faultsSchema.parse(await readJson(req)))) {
          controls.faults.set(path, fault);
        }
        return answer(res, 200, { ok: true });
      case 'GET /__test/requests':
        return answer(res, 200, controls.requests);
      case 'DELETE /__test/requests':
        controls.requests.length = 0;
        return answer(res, 200, { ok: true });
      default:
        return answer(res, 404, { error: `No control ${route}` });
    }
  } catch (error) {
    return answer(res, 400, { error: error instanceof Error ? error.message : String(error) });
  }
}
