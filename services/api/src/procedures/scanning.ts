import { randomUUID } from 'node:crypto';
import { TRPCError } from '@trpc/server';
import type { ScanSession, ScanTagRef, UploadedScan, UploadedScanSessionProfile } from '@quorvane/common';
import {
  actingUser,
  notFound,
  requireAdmin,
  requireClinicMember,
  requireOwnershipRead,
  requireOwnershipWrite,
  requirePatientAccess,
  requirePatientInClinic,
} from '../access';
import type { AuthedContext } from '../trpc';
import type { PathsUnder, ProcedureHandlers } from './handler';

/**
 * When a scan was taken, read from its own samples: the device stamps each
 * sample with its time, and the last of them is when the scan finished. An
 * upload that names no time (sent late, or by a client that does not say)
 * would otherwise be filed under the time it reached the server.
 */
function latestSampleTime(data: { matrix: { timestamp_ms?: number }[][][] }): number | undefined {
  let latest: number | undefined;
  for (const row of data.matrix) {
    for (const pair of row) {
      for (const sample of pair) {
        const stamp = sample.timestamp_ms;
        if (stamp !== undefined && (latest === undefined || stamp > latest)) latest = stamp;
      }
    }
  }
  return latest === undefined ? undefined : Math.round(latest);
}

function badRequest(message: string): never {
  throw new TRPCError({ code: 'BAD_REQUEST', message });
}

function conflict(message: string): never {
  throw new TRPCError({ code: 'CONFLICT', message });
}

/** A session belongs to its clinic; one without a clinic, to its patient's clinics. */
function requireSessionAccess(ctx: AuthedContext, sessionId: string): ScanSession {
  const session = ctx.store.session(sessionId) ?? notFound(`Scan session ${sessionId} not found`);
  if (session.clinic_id !== undefined) requireClinicMember(ctx, session.clinic_id);
  else requirePatientAccess(ctx, session.patient_id);
  return session;
}

function requireScanAccess(ctx: AuthedContext, scanId: string): UploadedScan {
  const scan = ctx.store.scan(scanId) ?? notFound(`Scan ${scanId} not found`);
  if (scan.clinic_id !== undefined) requireClinicMember(ctx, scan.clinic_id);
  else requirePatientAccess(ctx, scan.patient_id);
  return scan;
}

function sameTag(a: ScanTagRef, b: Omit<ScanTagRef, 'user_id' | 'clinic_id' | 'uploaded_at'>): boolean {
  return (
    a.scan_id === b.scan_id &&
    a.session_id === b.session_id &&
    a.assessment_id === b.assessment_id &&
    a.tag_name === b.tag_name &&
    a.tag_time === b.tag_time
  );
}

export const scanningHandlers: ProcedureHandlers<
  PathsUnder<'scans'> | PathsUnder<'scan_sessions'> | PathsUnder<'scan_tags'>
> = {
  'scans.query': (ctx, input) => {
    switch (input.type) {
      case 'patient':
        requireClinicMember(ctx, input.clinic_id);
        return ctx.store.scansWhere({ patient_id: input.patient_id, clinic_id: input.clinic_id }, input.pagination);
      case 'clinic':
        requireClinicMember(ctx, input.clinic_id);
        return ctx.store.scansWhere({ clinic_id: input.clinic_id }, input.pagination);
      case 'exact':
        return [requireScanAccess(ctx, input.scan_id)];
      case 'session':
        requireSessionAccess(ctx, input.session_id);
        return ctx.store.scansWhere({ session_id: input.session_id }, input.pagination);
      case 'all':
        requireAdmin(ctx.actor);
        return ctx.store.scansWhere({}, input.pagination);
    }
  },

  'scans.upload': (ctx, input) => {
    const uploader = actingUser(ctx.actor);
    if (input.user_id !== undefined && input.user_id !== uploader.uid) {
      requireAdmin(ctx.actor);
      if (!ctx.store.userByUid(input.user_id)) notFound(`User ${input.user_id} not found`);
    }
    if (input.clinic_id !== undefined) {
      requireClinicMember(ctx, input.clinic_id);
      requirePatientInClinic(ctx, input.patient_id, input.clinic_id);
    } else {
      requirePatientAccess(ctx, input.patient_id);
    }
    if (input.session_id !== undefined) {
      const session = ctx.store.session(input.session_id) ?? notFound(`Scan session ${input.session_id} not found`);
      if (session.patient_id !== input.patient_id || session.clinic_id !== input.clinic_id) {
        badRequest(`Scan session ${input.session_id} belongs to another patient or clinic`);
      }
    }
    if (input.scan_id !== undefined && ctx.store.scan(input.scan_id)) {
      conflict(`Scan with id ${input.scan_id} already exists`);
    }
    // The server's clock stamps the upload; a client clock may run ahead of it.
    const uploadedAt = ctx.now();
    const scan: UploadedScan = {
      data: input.data,
      measurement_time: input.measurement_time ?? latestSampleTime(input.data) ?? uploadedAt,
      uploaded_at: uploadedAt,
      patient_id: input.patient_id,
      ...(input.clinic_id !== undefined && { clinic_id: input.clinic_id }),
      user_id: input.user_id ?? uploader.uid,
      scan_id: input.scan_id ?? randomUUID(),
      ...(input.session_id !== undefined && { session_id: input.session_id }),
      ...(input.legacy !== undefined && { legacy: input.legacy }),
    };
    ctx.store.insertScan(scan);
    return { scan_id: scan.scan_id, uploaded_at: scan.uploaded_at };
  },

  'scan_sessions.list_scan_sessions': (ctx, input) => {
    if ('global' in input) {
      requireAdmin(ctx.actor);
      return ctx.store.allSessions(input.pagination);
    }
    requireClinicMember(ctx, input.clinic_id);
    // A member of one clinic asking about another clinic's patient is told
    // so, rather than shown an empty history.
    requirePatientInClinic(ctx, input.patient_id, input.clinic_id);
    return ctx.store.sessionsOfPatient(input.patient_id, input.clinic_id);
  },

  'scan_sessions.create_scan_session': (ctx, input) => {
    requireClinicMember(ctx, input.clinic_id);
    requirePatientInClinic(ctx, input.patient_id, input.clinic_id);
    const assessment =
      ctx.store.assessment(input.assessment_id) ?? notFound(`Assessment ${input.assessment_id} not found`);
    if ('clinic_id' in assessment.ownership && assessment.ownership.clinic_id !== input.clinic_id) {
      badRequest(`Assessment ${input.assessment_id} belongs to another clinic`);
    }
    const existing = ctx.store.session(input.session_id);
    if (existing) {
      // The wizard sends the same session again when it missed the answer;
      // the same session from the same user is no error.
      const same =
        existing.patient_id === input.patient_id &&
        existing.clinic_id === input.clinic_id &&
        existing.assessment_id === input.assessment_id &&
        existing.user_id === actingUser(ctx.actor).uid;
      if (same) return existing;
      conflict(`Scan session ${input.session_id} already exists`);
    }
    const session: ScanSession = {
      session_id: input.session_id,
      created_at: ctx.now(),
      user_id: actingUser(ctx.actor).uid,
      patient_id: input.patient_id,
      clinic_id: input.clinic_id,
      assessment_id: input.assessment_id,
    };
    ctx.store.insertSession(session);
    return session;
  },

  'scan_sessions.get_scan_session': (ctx, input) => requireSessionAccess(ctx, input.session_id),

  'scan_sessions.read_notes': (ctx, input) => {
    requireSessionAccess(ctx, input.session_id);
    return ctx.store.notes(input.session_id);
  },

  'scan_sessions.set_notes': (ctx, input) => {
    requireSessionAccess(ctx, input.session_id);
    ctx.store.setNotes(input.session_id, input.notes);
  },

  'scan_sessions.load_session_profile': (ctx, input) => {
    requireOwnershipRead(ctx, input.method);
    return ctx.store.sessionProfile(input.method) ?? notFound('No session profile has been saved yet');
  },

  'scan_sessions.save_session_profile': (ctx, input) => {
    requireOwnershipWrite(ctx, input.ownership);
    const existing = ctx.store.sessionProfile(input.ownership);
    const now = ctx.now();
    const profile: UploadedScanSessionProfile = {
      profile_id: existing?.profile_id ?? randomUUID(),
      profile_name: input.profile_name,
      tabs: input.tabs,
      ownership: input.ownership,
      created_at: existing?.created_at ?? now,
      updated_at: now,
    };
    ctx.store.saveSessionProfile(profile);
  },

  'scan_tags.list_tags': (ctx, input) => {
    if ('global' in input) {
      requireAdmin(ctx.actor);
      return ctx.store.allTags();
    }
    requireSessionAccess(ctx, input.session_id);
    return ctx.store.tagsOfSession(input.session_id);
  },

  'scan_tags.tag_scan': (ctx, input) => {
    const session = requireSessionAccess(ctx, input.session_id);
    const scan = ctx.store.scan(input.scan_id) ?? notFound(`Scan ${input.scan_id} not found`);
    if (scan.session_id !== input.session_id) {
      badRequest(`Scan ${input.scan_id} is not a scan of session ${input.session_id}`);
    }
    // Checked before the assessment is looked at: the answer says nothing of
    // another clinic's assessment, not even whether it exists.
    if (session.assessment_id !== input.assessment_id) {
      badRequest(`Assessment ${input.assessment_id} is not the assessment of session ${input.session_id}`);
    }
    const assessment =
      ctx.store.assessment(input.assessment_id) ?? notFound(`Assessment ${input.assessment_id} not found`);
    if (!assessment.tags?.some((tag) => tag.name === input.tag_name)) {
      badRequest(`Assessment ${input.assessment_id} has no tag named "${input.tag_name}"`);
    }
    if (session.clinic_id === undefined) badRequest(`Scan session ${input.session_id} has no clinic`);
    const existing = ctx.store.tagRef(input.scan_tag_ref_id);
    if (existing) {
      // The tag loop sends a tag again when it missed the answer; the same tag is no error.
      if (sameTag(existing, input)) return existing;
      conflict(`Scan tag ${input.scan_tag_ref_id} already exists`);
    }
    const tag: ScanTagRef = {
      ...input,
      user_id: actingUser(ctx.actor).uid,
      clinic_id: session.clinic_id,
      uploaded_at: ctx.now(),
    };
    ctx.store.insertTagRef(tag);
    return tag;
  },
};
