import type { QuorvaneProcedureProxy } from '@quorvane/trpc-client';
import { getBuildSetting } from '../../utils/buildSettings';
import type { LegacyFileConversionResult } from './convertLegacyFiles';
import type { LegacyUploadErrorRecord } from './legacyUploadErrors';

export interface LegacyUploadCounts {
  clinicians: number;
  clinics: number;
  patients: number;
  scans: number;
}

export interface UploadLegacyDataResult {
  successful: LegacyUploadCounts;
  alreadyExists: LegacyUploadCounts;
  failed: LegacyUploadCounts;
  errors: LegacyUploadErrorRecord[];
}

type Outcome = 'successful' | 'alreadyExists';

/** How far an upload has come: records sent (answered or failed) of all it will send. */
export interface LegacyUploadProgress {
  sent: number;
  total: number;
}

function zeroCounts(): LegacyUploadCounts {
  return { clinicians: 0, clinics: 0, patients: 0, scans: 0 };
}

export function totalOf(counts: LegacyUploadCounts): number {
  return counts.clinicians + counts.clinics + counts.patients + counts.scans;
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === 'string' && failure) return failure;
  return 'Unknown error';
}

function legacyUserOutcome(answer: { status: string; message?: string }): Outcome {
  if (answer.status === 'success') return 'successful';
  if (answer.status === 'already_exists') return 'alreadyExists';
  if (answer.status === 'error') throw new Error(answer.message);
  throw new Error(`Unknown status: ${answer.status}`);
}

/**
 * The server refuses a scan id it already holds (a conflict). That scan is
 * there, so it counts as present: a second run over the same files is clean.
 */
function isScanAlreadyStored(failure: unknown): boolean {
  const code = (failure as { data?: { code?: unknown } } | null)?.data?.code;
  return code === 'CONFLICT' || messageOf(failure).toLowerCase().includes('already exists');
}

/** Development builds say how far a long upload has come; production builds show only the busy button. */
function logProgress(kind: string, done: number, every: number): void {
  if (done % every === 0 && getBuildSetting('NODE_ENV') === 'development') console.log(`[legacy upload] ${kind}: ${done} sent`);
}

function checkKey(kind: string, key: string, id: string): void {
  if (key !== id) throw new Error(`Mismatched ${kind} ID: ${key} !== ${id}`);
}

/**
 * Sends the converted records one call at a time: clinicians, their clinics,
 * patients, scans. One record's failure never stops the others; an id that
 * differs from its key (never made by the conversion) ends the whole upload.
 */
export async function uploadLegacyData(
  conversion: LegacyFileConversionResult,
  client: QuorvaneProcedureProxy,
  onProgress?: (progress: LegacyUploadProgress) => void,
): Promise<UploadLegacyDataResult> {
  const result: UploadLegacyDataResult = {
    successful: zeroCounts(),
    alreadyExists: zeroCounts(),
    failed: zeroCounts(),
    errors: [],
  };
  const total = conversion.clinicians.size + conversion.clinics.size + conversion.patients.size + conversion.scans.size;
  let sent = 0;
  onProgress?.({ sent, total });
  async function send(
    field: keyof LegacyUploadCounts,
    id: string,
    call: () => Promise<Outcome>,
    alreadyStored?: (failure: unknown) => boolean,
  ) {
    try {
      result[(await call())][field]++;
    } catch (failure) {
      if (alreadyStored?.(failure)) {
        result.alreadyExists[field]++;
      } else {
        result.failed[field]++;
        result.errors.push({ id, type: 'UNKNOWN_ERROR', details: messageOf(failure) });
      }
    }
    const done = result.successful[field] + result.alreadyExists[field] + result.failed[field];
    logProgress(field, done, field === 'scans' ? 25 : 10);
    onProgress?.({ sent: ++sent, total });
  }

  for (const [key, clinician] of conversion.clinicians) {
    checkKey('clinician', key, clinician.uid);
    await send('clinicians', key, async () => legacyUserOutcome(await client.admin.users.legacy_user_import.mutate({ legacy_user: clinician })));
  }
  for (const [key, clinic] of conversion.clinics) {
    checkKey('clinic', key, clinic.owner_id);
    await send('clinics', key, async () => {
      const answer = await client.clinics.create.mutate(
        { name: clinic.name, owner_id: clinic.owner_id, clinic_id: clinic.owner_id, legacy: true },
        { context: { requiredScopes: ['create:clinics'] } },
      );
      if (answer.success) return 'successful';
      if (answer.code === 'already_exists') return 'alreadyExists';
      throw new Error(`Failed to create clinic: ${answer.code}`);
    });
  }
  for (const [key, patient] of conversion.patients) {
    checkKey('patient', key, patient.patient.uid);
    await send('patients', key, async () =>
      legacyUserOutcome(
        await client.admin.users.legacy_user_import.mutate({
          legacy_user: patient.patient,
          biometrics: patient.biometrics,
          clinic_id: patient.practitioner_id,
        }),
      ),
    );
  }
  for (const [key, scan] of conversion.scans) {
    checkKey('scan', key, scan.scan_id);
    await send(
      'scans',
      key,
      async () => {
        await client.scans.upload.mutate({
          data: scan.data,
          patient_id: scan.patient_id,
          clinic_id: scan.clinic_id,
          user_id: scan.user_id,
          scan_id: scan.scan_id,
          measurement_time: scan.measurement_time,
          legacy: true,
        });
        return 'successful';
      },
      isScanAlreadyStored,
    );
  }
  return result;
}

/** The toast that sums an upload up: never a success while a record failed. */
export function uploadOutcomeToast(result: UploadLegacyDataResult): { message: string; variant: 'success' | 'failure' } {
  const added = totalOf(result.successful);
  const present = totalOf(result.alreadyExists);
  const failed = totalOf(result.failed);
  if (failed > 0) {
    return {
      message: `Upload finished with failures: ${added} added, ${present} already present, ${failed} failed`,
      variant: 'failure',
    };
  }
  if (added === 0) return { message: `Nothing new to upload: all ${present} records already exist`, variant: 'success' };
  return { message: 'Upload successful', variant: 'success' };
}
