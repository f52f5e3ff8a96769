import {
  activityLevelOptionsSchema,
  heightUnitSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  uuid,
  weightUnitSchema,
  type Biometric,
  type ScanSession,
} from '@quorvane/common';
import type { Quorvane_tRPC_Context, TRPCAuthSession } from '@quorvane/trpc-client';
import type { CreateToastOptions } from '../../contexts/toasts';
import { parseLeadingNumber } from '../../design/inputs/NumberInput';
import type { IHealthFieldShift } from './schemas';

export const START_FAILURE = 'Failed to start new scan session';
export const BIOMETRICS_FAILURE = 'Failed to update patient biometrics';

export interface StartSessionQuery {
  clinic_id: string | null;
  patient_id: string | null;
  patient_name: string | null;
  patient_sex: string | null;
}

/**
 * What earlier attempts of one wizard achieved on the server. A submission
 * tried again after a failure reuses it: biometrics already stored are not
 * sent twice, and the session keeps the id it was first sent with, so a
 * session the server created before its answer was lost is found again
 * rather than created twice.
 */
export interface StartSessionAttempts {
  storedBiometrics: Set<string>;
  session?: { key: string; session_id: string };
}

export const newStartSessionAttempts = (): StartSessionAttempts => ({ storedBiometrics: new Set() });

const record = (value: unknown): Record<string, unknown> | null =>
  typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;

/** The changed health information as biometrics, in the wizard's order; throws when a changed value is missing. */
export function buildSessionBiometrics(
  health: Record<string, unknown>,
  shifts: IHealthFieldShift,
  ids: { clinic_id: string; patient_id: string },
  now: number,
): Biometric[] {
  const base = { patient_id: ids.patient_id, clinic_id: ids.clinic_id, addedAt: now, measuredAt: now };
  const biometrics: Biometric[] = [];
  const measured = (field: 'weight' | 'height', unitsField: 'weight_units' | 'height_units') => {
    const text = health[field];
    const units = (field === 'weight' ? weightUnitSchema : heightUnitSchema).safeParse(health[unitsField]);
    if (typeof text !== 'string' || !units.success) throw new Error(`Missing or invalid ${field}`);
    const value = parseLeadingNumber(text);
    if (Number.isNaN(value)) throw new Error(`Invalid ${field}`);
    return { value, units: units.data };
  };
  if (shifts.weight_shift) {
    biometrics.push({ ...base, biometric_type: 'weight', biometric_value: measured('weight', 'weight_units') } as Biometric);
  }
  if (shifts.height_shift) {
    biometrics.push({ ...base, biometric_type: 'height', biometric_value: measured('height', 'height_units') } as Biometric);
  }
  if (shifts.activity_level_shift) {
    const level = activityLevelOptionsSchema.safeParse(health.activity_level);
    if (!level.success) throw new Error('Missing or invalid activity level');
    biometrics.push({ ...base, biometric_type: 'activity_level', biometric_value: { value: level.data } } as Biometric);
  }
  if (shifts.change_in_missing_organs) {
    const organs = missingOrgansSchema.safeParse(health.has_missing_organs);
    if (!organs.success || organs.data === undefined) throw new Error('Missing or invalid missing organs');
    biometrics.push({ ...base, biometric_type: 'missing_organs', biometric_value: { missing_organs_list: organs.data } } as Biometric);
  }
  if (shifts.change_in_allergies) {
    const allergies = patientAllergiesSchema.safeParse(health.has_allergies);
    if (!allergies.success || allergies.data === undefined) throw new Error('Missing or invalid allergies');
    biometrics.push({ ...base, biometric_type: 'allergies', biometric_value: { allergies_list: allergies.data } } as Biometric);
  }
  return biometrics;
}

/** A biometric's identity across attempts: what was measured, not when the attempt ran. */
const biometricKey = (biometric: Biometric) =>
  JSON.stringify([biometric.patient_id, biometric.clinic_id, biometric.biometric_type, biometric.biometric_value]);

export function loadScanSessionHref(session: ScanSession, query: StartSessionQuery & { clinic_id: string; patient_id: string }): string {
  const entries: [string, string][] = [
    ['session_id', session.session_id],
    ['clinic_id', query.clinic_id],
    ['patient_id', query.patient_id],
    ['session_start_time', String(Math.trunc(session.created_at))],
  ];
  if (query.patient_name) entries.push(['patient_name', query.patient_name]);
  if (query.patient_sex) entries.push(['patient_sex', query.patient_sex]);
  return `/load_scan_session?${new URLSearchParams(entries).toString()}`;
}

export interface SubmitStartScanSessionOptions {
  values: unknown[];
  shifts: IHealthFieldShift;
  query: StartSessionQuery;
  trpc: Quorvane_tRPC_Context;
  auth: TRPCAuthSession;
  createToast: (options: CreateToastOptions) => void;
  attempts: StartSessionAttempts;
  now?: () => number;
  makeSessionId?: () => string;
}

class BiometricsNotStored extends Error {}

/** Stores the changed biometrics and creates the session; answers the loader's address, or null after a failure toast. */
export async function submitStartScanSession({
  values, shifts, query, trpc, auth, createToast, attempts, now = Date.now, makeSessionId = uuid,
}: SubmitStartScanSessionOptions): Promise<string | null> {
  const at = now();
  try {
    const { clinic_id, patient_id } = query;
    if (!clinic_id) throw new Error('No clinic id');
    if (!patient_id) throw new Error('No patient id');
    if (values.length !== 3 || values.some((value) => record(value) === null)) throw new Error('Missing wizard step values');
    const [health, electrodes, assessment] = values.map((value) => record(value)!) as [Record<string, unknown>, Record<string, unknown>, Record<string, unknown>];
    if (health.change_in_electrical_implants === true) throw new Error('The patient has new electrical implants');
    const biometrics = buildSessionBiometrics(health, shifts, { clinic_id, patient_id }, at);
    if (electrodes.electrodes_attached !== true) throw new Error('Electrodes not attached');
    const assessment_id = assessment.selected_assessment_id;
    if (typeof assessment_id !== 'string') throw new Error('No assessment selected');
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    if (!auth.isAuthenticated) throw new Error('User not authenticated');
    trpc.setAuth(auth);
    const client = trpc.getClient();

    const unsent = biometrics.filter((biometric) => !attempts.storedBiometrics.has(biometricKey(biometric)));
    if (unsent.length > 0) {
      let stored: number;
      try {
        stored = await client.biometrics.create.mutate(unsent, { context: { requiredScopes: ['upload:biometrics'] } });
      } catch (error) {
        throw new BiometricsNotStored(String(error));
      }
      if (stored !== unsent.length) throw new BiometricsNotStored(`Stored ${stored} of ${unsent.length} biometrics`);
      for (const biometric of unsent) attempts.storedBiometrics.add(biometricKey(biometric));
    }

    const key = JSON.stringify([clinic_id, patient_id, assessment_id]);
    if (attempts.session?.key !== key) attempts.session = { key, session_id: makeSessionId() };
    const session_id = attempts.session.session_id;
    const input = { clinic_id, patient_id, assessment_id, session_id };
    let session: ScanSession;
    try {
      session = await client.scan_sessions.create_scan_session.mutate(input, { context: { requiredScopes: ['upload:scan'] } });
    } catch (error) {
      // An earlier attempt may have created it and lost the answer.
      if (!/already exists/i.test(String(error))) throw error;
      session = await client.scan_sessions.get_scan_session.query({ session_id }, { context: { requiredScopes: ['read:scan'] } });
      if (session.patient_id !== patient_id || session.clinic_id !== clinic_id || session.assessment_id !== assessment_id) throw error;
    }
    createToast({ message: 'Scan session created successfully', variant: 'success' });
    return loadScanSessionHref(session, { ...query, clinic_id, patient_id });
  } catch (error) {
    console.error('Error starting scan session: ', error);
    createToast({ message: error instanceof BiometricsNotStored ? BIOMETRICS_FAILURE : START_FAILURE, variant: 'failure' });
    return null;
  }
}
