import {
  biometricSchema,
  patientRefSchema,
  scanSessionAssessmentSchema,
  scanSessionSchema,
  scanTagRefSchema,
  type PaginationOptions,
} from '@quorvane/common';
import type { z } from 'zod';
import type { AuthScope, Quorvane_tRPC_Context, QuorvaneCallOptions } from '@quorvane/trpc-client';
import { BatchDownloader } from '../../features/inference/BatchDownloader';
import { showableScans, unshownReason } from '../../utils/storedRecords';
import {
  documentedAssessment,
  documentedBiometric,
  documentedPatient,
  documentedScan,
  documentedSession,
  documentedTag,
  type DatasetRecord,
} from './datasetRecords';

export interface GatherEntireQuorvaneDatasetResult {
  allScans: Map<string, DatasetRecord>;
  allPatients: Map<string, DatasetRecord>;
  allBiometrics: DatasetRecord[];
  allSessions: Map<string, DatasetRecord>;
  allAssessments: Map<string, DatasetRecord>;
  allTags: Map<string, DatasetRecord>;
}

export type ReadyTRPC = Extract<Quorvane_tRPC_Context, { initialized: true }>;
type Toast = (options: { message: string; variant: 'success' | 'failure' | 'primary' }) => void;

/** The scopes of the one token a gathering asks for. */
export const DATASET_SCOPES: AuthScope[] = ['read:scan', 'list:patients', 'read:biometrics', 'read:assessments'];

/** Each call alone, with the gathering's token, naming its scope. */
function callOptions(token: string, scope: AuthScope): QuorvaneCallOptions {
  return { context: { noBatch: true, token, requiredScopes: [scope] } };
}

export class DownloadAllScans extends BatchDownloader<'scan_id', DatasetRecord> {
  constructor(trpc: ReadyTRPC, token: string) {
    super({
      item_unique_id_property: 'scan_id',
      loadBatch: (pagination: PaginationOptions) =>
        trpc.getClient().scans.query.query({ type: 'all', pagination }, callOptions(token, 'read:scan')) as Promise<DatasetRecord[]>,
      transform: documentedScan,
    });
  }
}

export class DownloadAllPatients extends BatchDownloader<'user_id', DatasetRecord> {
  constructor(trpc: ReadyTRPC, token: string, anonymize: boolean) {
    super({
      item_unique_id_property: 'user_id',
      loadBatch: (pagination: PaginationOptions) =>
        trpc.getClient().clinics.list_patients.query({ type: 'all', pagination }, callOptions(token, 'list:patients')) as Promise<
          DatasetRecord[]
        >,
      transform: (patient) => documentedPatient(patient, anonymize),
    });
  }
}

export class DownloadAllSessions extends BatchDownloader<'session_id', DatasetRecord> {
  constructor(trpc: ReadyTRPC, token: string) {
    super({
      item_unique_id_property: 'session_id',
      loadBatch: (pagination: PaginationOptions) =>
        trpc
          .getClient()
          .scan_sessions.list_scan_sessions.query({ global: true, pagination }, callOptions(token, 'read:scan')) as Promise<
          DatasetRecord[]
        >,
      transform: documentedSession,
    });
  }
}

function keyedBy(records: unknown[], key: string, documented: (record: unknown) => DatasetRecord): Map<string, DatasetRecord> {
  const map = new Map<string, DatasetRecord>();
  for (const record of records) {
    const picked = documented(record);
    map.set(String(picked[key]), picked);
  }
  return map;
}

/**
 * A record stored before today's rules is left out of the file, as a screen
 * leaves it out of a list, and the administrator is told how many were.
 */
function exportable<T>(records: T[], meetsRules: (record: T) => boolean, toast: Toast, names: [string, string, string]): T[] {
  const kept = records.filter(meetsRules);
  const left = records.length - kept.length;
  if (left > 0) {
    const [singular, plural, kind] = names;
    toast({ message: `${left === 1 ? `1 ${singular}` : `${left} ${plural}`} could not be exported. ${unshownReason(left, kind)}`, variant: 'primary' });
  }
  return kept;
}

const passes = (schema: z.ZodTypeAny) => (record: unknown) => schema.safeParse(record).success;

function exportableMap(map: Map<string, DatasetRecord>, meetsRules: (record: DatasetRecord) => boolean, toast: Toast, names: [string, string, string]) {
  return new Map(exportable([...map], ([, record]) => meetsRules(record), toast, names));
}

async function step<T>(failureMessage: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (cause) {
    console.error(failureMessage, cause);
    throw new Error(failureMessage, { cause });
  }
}

/** Downloads the whole dataset, one request at a time; the first failing step ends it. */
export async function gatherAllData(trpc: ReadyTRPC, toast: Toast, token: string): Promise<GatherEntireQuorvaneDatasetResult> {
  const client = trpc.getClient();
  const allScans = exportableMap(
    (await step('Failed to load scans from the server', () => new DownloadAllScans(trpc, token).loadAll())) as Map<string, DatasetRecord>,
    (scan) => showableScans([scan]).unreadable === 0,
    toast,
    ['scan', 'scans', 'scan'],
  );
  toast({ message: `Finished loading all scans! Downloaded ${allScans.size} scans!`, variant: 'success' });

  const allPatients = exportableMap(
    (await step('Failed to load all patients from the server', () => new DownloadAllPatients(trpc, token, true).loadAll())) as Map<
      string,
      DatasetRecord
    >,
    passes(patientRefSchema),
    toast,
    ['patient', 'patients', 'patient'],
  );
  toast({ message: `Received ${allPatients.size} patients from the server total!`, variant: 'success' });

  const allBiometrics = await step('Failed to loads all biometrics from the server', async () => {
    const answer: unknown = await client.biometrics.get.query({ query_type: 'all' }, callOptions(token, 'read:biometrics'));
    if (!Array.isArray(answer)) throw new Error('The biometrics answer is not a list');
    return exportable(answer.map(documentedBiometric), passes(biometricSchema), toast, ['biometric', 'biometrics', 'biometric']);
  });
  toast({ message: `Received ${allBiometrics.length} biometrics from the server`, variant: 'success' });

  const allSessions = exportableMap(
    (await step('Failed to loads all scan sessions from the server', () => new DownloadAllSessions(trpc, token).loadAll())) as Map<
      string,
      DatasetRecord
    >,
    passes(scanSessionSchema),
    toast,
    ['scan session', 'scan sessions', 'scan session'],
  );
  toast({ message: `Received ${allSessions.size} scan sessions from the server`, variant: 'success' });

  const allAssessments = await step('Failed to loads all assessments from the server', async () =>
    keyedBy(
      exportable(
        (await client.assessments.list.query({ global: true }, callOptions(token, 'read:assessments'))).map(documentedAssessment),
        passes(scanSessionAssessmentSchema),
        toast,
        ['assessment', 'assessments', 'assessment'],
      ),
      'assessment_id',
      (record) => record as DatasetRecord,
    ),
  );
  toast({ message: `Received ${allAssessments.size} assessments from the server`, variant: 'success' });

  const allTags = await step('Failed to loads all tags from the server', async () =>
    keyedBy(
      exportable(
        (await client.scan_tags.list_tags.query({ global: true }, callOptions(token, 'read:scan'))).map(documentedTag),
        passes(scanTagRefSchema),
        toast,
        ['tag', 'tags', 'scan tag'],
      ),
      'scan_tag_ref_id',
      (record) => record as DatasetRecord,
    ),
  );
  toast({ message: `Received ${allTags.size} tags from the server`, variant: 'success' });

  return {
    allScans,
    allPatients,
    allBiometrics,
    allSessions,
    allAssessments,
    allTags,
  };
}

export const ANONYMIZED_DATASET_FILE_NAME = 'anonymized-dataset.json';

/** The saved file: one compact JSON object, members in the documented order. */
export function buildDatasetJson(dataset: GatherEntireQuorvaneDatasetResult): string {
  return JSON.stringify({
    scans: Object.fromEntries(dataset.allScans),
    patients: Object.fromEntries(dataset.allPatients),
    biometrics: dataset.allBiometrics,
    assessments: Object.fromEntries(dataset.allAssessments),
    tags: Object.fromEntries(dataset.allTags),
    sessions: Object.fromEntries(dataset.allSessions),
  });
}
