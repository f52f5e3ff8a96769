import type { Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { describe, expect, it, vi } from 'vitest';
import { noHealthShifts, type IHealthFieldShift } from './schemas';
import { newStartSessionAttempts, submitStartScanSession, type StartSessionAttempts } from './submitStartScanSession';

const CLINIC = '2d7f9c74-6f2a-4b85-9c5e-7f2c3b4d5e6f';
const PATIENT = '1c6e8b63-5e1f-4a74-8b4d-6e1b2a3c4d5e';
const ASSESSMENT = '5a0c2fa7-9c5d-4eb8-8f81-ac5f6e708192';
const USER = '6b1d3eb8-0d6e-4fc9-8a92-bd6a7f8192a3';
const NOW = 1_800_000_000_000;
const CREATED = 1_800_000_000_123;
const ids = ['7c2e4fc9-1e7f-4ad0-9ba3-ce7b8091a2b4', '8d3f50da-2f80-4be1-8cb4-df8c91a2b3c5'];

const query = { clinic_id: CLINIC, patient_id: PATIENT, patient_name: 'Ann Lee', patient_sex: 'female' };
const health = (overrides: Record<string, unknown> = {}) => ({
  weight_units: 'kg', height_units: 'cm', has_missing_organs: [], has_allergies: [], change_in_electrical_implants: false, ...overrides,
});
const steps = (healthValues = health()) => [healthValues, { electrodes_attached: true }, { selected_assessment_id: ASSESSMENT }];

type Answer = () => Promise<unknown>;
function server({ biometrics = [] as Answer[], sessions = [] as Answer[] } = {}) {
  const log: string[] = [];
  const createBiometrics = vi.fn(async (list: unknown[]) => {
    log.push(`biometrics.create ${list.length}`);
    return (biometrics.shift() ?? (async () => list.length))();
  });
  const createSession = vi.fn(async (input: { session_id: string }) => {
    log.push(`create_scan_session ${input.session_id}`);
    return (sessions.shift() ?? (async () => ({ ...input, user_id: USER, created_at: CREATED })))();
  });
  const getSession = vi.fn(async ({ session_id }: { session_id: string }) => {
    log.push(`get_scan_session ${session_id}`);
    return { session_id, clinic_id: CLINIC, patient_id: PATIENT, assessment_id: ASSESSMENT, user_id: USER, created_at: CREATED };
  });
  const trpc = {
    initialized: true, setAuth: vi.fn(), acquireAccessToken: vi.fn(),
    getClient: () => ({
      biometrics: { create: { mutate: createBiometrics } },
      scan_sessions: { create_scan_session: { mutate: createSession }, get_scan_session: { query: getSession } },
    }),
  } as unknown as Quorvane_tRPC_Context;
  return { trpc, log, createBiometrics, createSession };
}

function submit(trpc: Quorvane_tRPC_Context, values: unknown[], shifts: Partial<IHealthFieldShift>, attempts: StartSessionAttempts = newStartSessionAttempts()) {
  const toasts: string[] = [];
  let next = 0;
  const result = submitStartScanSession({
    values, shifts: { ...noHealthShifts(), ...shifts }, query, trpc, attempts,
    auth: { isAuthenticated: true } as never, createToast: ({ variant, message }) => toasts.push(`${variant}: ${message}`),
    now: () => NOW, makeSessionId: () => ids[next++]!,
  });
  return result.then((href) => ({ href, toasts }));
}

describe('start-session wizard submission', () => {
  it('stores the changed weight and allergies in one call, weight first, then creates the session and opens the loader', async () => {
    const { trpc, log, createBiometrics, createSession } = server();
    const { href, toasts } = await submit(trpc, steps(health({ weight: '80.5', weight_units: 'lbs', has_allergies: ['gluten', 'soy'] })), { weight_shift: true, change_in_allergies: true });
    expect(log).toEqual(['biometrics.create 2', `create_scan_session ${ids[0]}`]);
    const base = { patient_id: PATIENT, clinic_id: CLINIC, addedAt: NOW, measuredAt: NOW };
    expect(createBiometrics).toHaveBeenCalledWith(
      [
        { ...base, biometric_type: 'weight', biometric_value: { value: 80.5, units: 'lbs' } },
        { ...base, biometric_type: 'allergies', biometric_value: { allergies_list: ['gluten', 'soy'] } },
      ],
      { context: { requiredScopes: ['upload:biometrics'] } },
    );
    expect(createSession).toHaveBeenCalledWith(
      { clinic_id: CLINIC, patient_id: PATIENT, assessment_id: ASSESSMENT, session_id: ids[0] },
      { context: { requiredScopes: ['upload:scan'] } },
    );
    expect(toasts).toEqual(['success: Scan session created successfully']);
    expect(href).toBe(
      `/load_scan_session?session_id=${ids[0]}&clinic_id=${CLINIC}&patient_id=${PATIENT}&session_start_time=${CREATED}&patient_name=Ann+Lee&patient_sex=female`,
    );
  });

  it('makes no biometrics call when nothing changed', async () => {
    const { trpc, log } = server();
    await submit(trpc, steps(), {});
    expect(log).toEqual([`create_scan_session ${ids[0]}`]);
  });

  it.each([
    { case: 'new electrical implants', values: steps(health({ change_in_electrical_implants: true, weight: '80' })), shifts: { weight_shift: true } },
    { case: 'a changed height left empty', values: steps(), shifts: { height_shift: true } },
    { case: 'a changed activity level left empty', values: steps(), shifts: { activity_level_shift: true } },
    { case: 'a missing step', values: steps().slice(0, 2), shifts: {} },
  ])('$case: stores and creates nothing', async ({ values, shifts }) => {
    const { trpc, log } = server();
    const { href, toasts } = await submit(trpc, values, shifts);
    expect(log).toEqual([]);
    expect(href).toBeNull();
    expect(toasts).toEqual(['failure: Failed to start new scan session']);
  });

  it.each([
    { case: 'the call fails', answer: async () => { throw new Error('You are not a member of clinic'); } },
    { case: 'fewer records are stored than sent', answer: async () => 0 },
  ])('when $case, tells the biometrics failed and creates no session', async ({ answer }) => {
    const { trpc, log } = server({ biometrics: [answer] });
    const { href, toasts } = await submit(trpc, steps(health({ height: '170' })), { height_shift: true });
    expect(log).toEqual(['biometrics.create 1']);
    expect(href).toBeNull();
    expect(toasts).toEqual(['failure: Failed to update patient biometrics']);
  });

  it('a retry after a failed session create sends the stored biometrics no second time and keeps the session id', async () => {
    const { trpc, log } = server({ sessions: [async () => { throw new Error('Network request failed'); }] });
    const attempts = newStartSessionAttempts();
    const values = steps(health({ weight: '72' }));
    const first = await submit(trpc, values, { weight_shift: true }, attempts);
    expect(first.toasts).toEqual(['failure: Failed to start new scan session']);
    const second = await submit(trpc, values, { weight_shift: true }, attempts);
    expect(second.href).toContain(`session_id=${ids[0]}`);
    expect(log).toEqual(['biometrics.create 1', `create_scan_session ${ids[0]}`, `create_scan_session ${ids[0]}`]);
  });

  it('a retry whose session the server made before its answer was lost opens that session', async () => {
    const { trpc, log } = server({
      sessions: [async () => { throw new Error('Network request failed'); }, async () => { throw new Error(`Scan session ${ids[0]} already exists`); }],
    });
    const attempts = newStartSessionAttempts();
    await submit(trpc, steps(), {}, attempts);
    const retry = await submit(trpc, steps(), {}, attempts);
    expect(log).toEqual([`create_scan_session ${ids[0]}`, `create_scan_session ${ids[0]}`, `get_scan_session ${ids[0]}`]);
    expect(retry.toasts).toEqual(['success: Scan session created successfully']);
    expect(retry.href).toContain(`session_id=${ids[0]}&`);
  });

  it('a retry with a changed weight stores the new weight', async () => {
    const { trpc, log } = server({ sessions: [async () => { throw new Error('Network request failed'); }] });
    const attempts = newStartSessionAttempts();
    await submit(trpc, steps(health({ weight: '72' })), { weight_shift: true }, attempts);
    await submit(trpc, steps(health({ weight: '73' })), { weight_shift: true }, attempts);
    expect(log.filter((line) => line.startsWith('biometrics'))).toEqual(['biometrics.create 1', 'biometrics.create 1']);
  });
});
