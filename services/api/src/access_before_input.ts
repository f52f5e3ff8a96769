import { TRPCError } from '@trpc/server';
import { ownershipSchema } from '@quorvane/common';
import { z } from 'zod';
import type { ProcedurePath } from '@quorvane/trpc-client';
import {
  actingUser,
  requireAdmin,
  requireClinicMember,
  requireOwnershipManage,
  requireOwnershipWrite,
  requirePatientAccess,
} from './access';
import type { AuthedContext } from './trpc';

// The procedures that take large inputs say who may call them before the
// input is parsed: parsing a zones group or a scan takes time, and the event
// loop is everyone's. Each check reads only the few raw fields it needs, when
// they have their form; the handler checks again on the parsed input.

type RawInput = Record<string, unknown>;
type EarlyCheck = (ctx: AuthedContext, input: RawInput) => void;

const isRecord = (value: unknown): value is RawInput =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function ownershipOf(input: RawInput) {
  const parsed = ownershipSchema.safeParse(input.ownership);
  return parsed.success ? parsed.data : undefined;
}

const uuid = z.string().uuid();

function idOf(value: unknown): string | undefined {
  return uuid.safeParse(value).success ? (value as string) : undefined;
}

const adminOnly: EarlyCheck = (ctx) => requireAdmin(ctx.actor);

const EARLY_CHECKS: Partial<Record<ProcedurePath, EarlyCheck>> = {
  'zones.save': (ctx, input) => {
    const ownership = ownershipOf(input);
    if (ownership) requireOwnershipManage(ctx, ownership);
  },
  'assessments.create': (ctx, input) => {
    const ownership = ownershipOf(input);
    if (ownership) requireOwnershipManage(ctx, ownership);
  },
  'scan_sessions.save_session_profile': (ctx, input) => {
    // The input's default ownership is global.
    const ownership = input.ownership === undefined ? { global: true as const } : ownershipOf(input);
    if (ownership) requireOwnershipWrite(ctx, ownership);
  },
  'scans.upload': (ctx, input) => {
    actingUser(ctx.actor);
    const clinicId = idOf(input.clinic_id);
    const patientId = idOf(input.patient_id);
    if (clinicId !== undefined) requireClinicMember(ctx, clinicId);
    else if (patientId !== undefined) requirePatientAccess(ctx, patientId);
  },
  'biometrics.create': (ctx) => void actingUser(ctx.actor),
  'clinics.create': adminOnly,
  'admin.users.create_new_quorvane_user': adminOnly,
  'admin.users.legacy_user_import': adminOnly,
};

/**
 * Runs the procedure's early check on its raw input. Only a refusal counts
 * here: a record not found, or an input of the wrong form, is left to the
 * input's schema and the handler, which answer it as they always have.
 */
export function checkAccessBeforeInput(path: ProcedurePath, ctx: AuthedContext, rawInput: unknown): void {
  const check = EARLY_CHECKS[path];
  if (!check || !isRecord(rawInput)) return;
  try {
    check(ctx, rawInput);
  } catch (failure) {
    if (failure instanceof TRPCError && failure.code === 'FORBIDDEN') throw failure;
  }
}
