import { authScopes, procedureCatalogue, type ProcedurePath } from '@quorvane/trpc-client';
import { IDS, SUBJECTS } from '../src';

export const ALL_SCOPES = authScopes.join(' ');

/** A new patient of the seeded clinic, every field within the rules: tests change one field of it. */
export const newPatient = {
  firstName: 'Ann',
  lastName: 'Lee',
  email: 'ann@quorvane.test',
  dob: '1980-01-02T00:00:00.000Z',
  has_electrical_implants: false,
  weight: '72',
  weight_units: 'kg',
  height: '170',
  height_units: 'cm',
  activity_level: 'lightly-active',
  sex: 'female',
  gender: 'female',
  clinic_id: IDS.clinic,
  clinician_id: SUBJECTS.clinician,
};

export type CallOutcome =
  | { ok: true; data: unknown }
  | { ok: false; code: string; message: string; status: number };

/** One call over the wire, exactly as a client would send it alone. */
export async function rawCall(
  trpcUrl: string,
  path: ProcedurePath,
  input: unknown,
  token?: string,
): Promise<CallOutcome> {
  const kind = procedureCatalogue[path].kind;
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const url =
    kind === 'query'
      ? `${trpcUrl}/${path}${input === undefined ? '' : `?input=${encodeURIComponent(JSON.stringify(input))}`}`
      : `${trpcUrl}/${path}`;
  const response = await fetch(url, {
    method: kind === 'query' ? 'GET' : 'POST',
    headers,
    ...(kind === 'mutation' && input !== undefined && { body: JSON.stringify(input) }),
  });
  const envelope = (await response.json()) as {
    result?: { data: unknown };
    error?: { message: string; data: { code: string } };
  };
  if (envelope.error) {
    return { ok: false, code: envelope.error.data.code, message: envelope.error.message, status: response.status };
  }
  return { ok: true, data: envelope.result?.data };
}

export function expectOk(outcome: CallOutcome): unknown {
  if (!outcome.ok) throw new Error(`expected success, got ${outcome.code}: ${outcome.message}`);
  return outcome.data;
}
