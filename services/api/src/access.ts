import { TRPCError } from '@trpc/server';
import type { Clinic, OwnershipDefinition } from '@quorvane/common';
import type { StoredUser } from './store/api_store';
import type { Actor, AuthedContext } from './trpc';

// Who may do what is decided here, from the verified token and the stored
// records only; ids in a request body name what is asked for, never who asks.

export function forbidden(message: string): never {
  throw new TRPCError({ code: 'FORBIDDEN', message });
}

export function notFound(message: string): never {
  throw new TRPCError({ code: 'NOT_FOUND', message });
}

export function requireAdmin(actor: Actor): void {
  if (!actor.isAdmin) forbidden('Only a Quorvane administrator may do this');
}

/** The app-database user the token's subject is linked to. */
export function actingUser(actor: Actor): StoredUser {
  if (!actor.user) forbidden('No Quorvane user is linked to this sign-in');
  return actor.user;
}

export function findClinic(ctx: AuthedContext, clinicId: string): Clinic {
  return ctx.store.clinic(clinicId) ?? notFound(`Clinic ${clinicId} not found`);
}

export function isMember(ctx: AuthedContext, clinicId: string): boolean {
  const user = ctx.actor.user;
  return user !== null && ctx.store.isClinicMember(clinicId, user.uid);
}

/** Owner or clinician of the clinic; administrators pass everywhere. */
export function requireClinicMember(ctx: AuthedContext, clinicId: string): Clinic {
  const clinic = findClinic(ctx, clinicId);
  if (!ctx.actor.isAdmin && !isMember(ctx, clinicId)) {
    forbidden(`You are not a member of clinic ${clinicId}`);
  }
  return clinic;
}

export function requireClinicOwner(ctx: AuthedContext, clinicId: string): Clinic {
  const clinic = findClinic(ctx, clinicId);
  if (!ctx.actor.isAdmin && clinic.owner_id !== ctx.actor.user?.uid) {
    forbidden(`Only the owner of clinic ${clinicId} or an administrator may do this`);
  }
  return clinic;
}

/** Reading a record owned globally needs only a sign-in; a clinic's needs membership. */
export function requireOwnershipRead(ctx: AuthedContext, ownership: OwnershipDefinition): void {
  if ('clinic_id' in ownership) requireClinicMember(ctx, ownership.clinic_id);
}

/** Writing a global record is for administrators; a clinic's, for its members. */
export function requireOwnershipWrite(ctx: AuthedContext, ownership: OwnershipDefinition): void {
  if ('global' in ownership) requireAdmin(ctx.actor);
  else requireClinicMember(ctx, ownership.clinic_id);
}

/** A patient is reachable through any clinic they belong to that the caller is a member of. */
export function requirePatientInClinic(ctx: AuthedContext, patientId: string, clinicId: string): void {
  if (!ctx.store.clinicPatient(clinicId, patientId)) {
    notFound(`Patient ${patientId} not found in clinic ${clinicId}`);
  }
}

export function requirePatientAccess(ctx: AuthedContext, patientId: string): void {
  const clinics = ctx.store.clinicsOfPatient(patientId);
  if (clinics.length === 0 && !ctx.store.userByUid(patientId)) notFound(`Patient ${patientId} not found`);
  if (ctx.actor.isAdmin) return;
  if (!clinics.some((clinicId) => isMember(ctx, clinicId))) {
    forbidden(`You are not a member of a clinic of patient ${patientId}`);
  }
}

/**
 * A clinic's assessments and zone groups shape every session of the clinic, so
 * only its owner (or an administrator) manages them; global ones are for administrators.
 */
export function requireOwnershipManage(ctx: AuthedContext, ownership: OwnershipDefinition): void {
  if ('global' in ownership) requireAdmin(ctx.actor);
  else requireClinicOwner(ctx, ownership.clinic_id);
}
