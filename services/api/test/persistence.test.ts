import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, expect, it } from 'vitest';
import { dataMatrix, IDS, startTestApi, SUBJECTS, WORLD } from '../src';
import { ALL_SCOPES, expectOk, rawCall } from './support';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-api-'));
afterAll(() => fs.rmSync(folder, { recursive: true, force: true }));

it('keeps records in its database file across a restart', async () => {
  const api = await startTestApi({ databasePath: path.join(folder, 'data', 'api.sqlite') });
  try {
    await api.seed(WORLD);
    const token = await api.mint({ sub: SUBJECTS.clinician, scope: ALL_SCOPES });
    const sessionId = '90000000-0000-4000-8000-000000000001';
    expectOk(
      await rawCall(api.trpcUrl, 'scan_sessions.create_scan_session', {
        clinic_id: IDS.clinic,
        patient_id: IDS.patient,
        assessment_id: IDS.assessment,
        session_id: sessionId,
      }, token),
    );
    const uploaded = expectOk(
      await rawCall(api.trpcUrl, 'scans.upload', {
        data: dataMatrix(7),
        patient_id: IDS.patient,
        clinic_id: IDS.clinic,
        session_id: sessionId,
      }, token),
    ) as { scan_id: string };
    expectOk(await rawCall(api.trpcUrl, 'scan_sessions.set_notes', { session_id: sessionId, notes: 'kept' }, token));

    await api.stop();
    await api.restart();

    const scans = expectOk(await rawCall(api.trpcUrl, 'scans.query', { type: 'session', session_id: sessionId }, token));
    expect(scans).toEqual([expect.objectContaining({ scan_id: uploaded.scan_id, data: dataMatrix(7) })]);
    expect(await rawCall(api.trpcUrl, 'scan_sessions.read_notes', { session_id: sessionId }, token)).toEqual({ ok: true, data: 'kept' });
    const sessions = expectOk(
      await rawCall(api.trpcUrl, 'scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }, token),
    ) as { session_id: string }[];
    expect(sessions.map((session) => session.session_id)).toEqual([IDS.session, sessionId]);
  } finally {
    await api.close();
  }
});
