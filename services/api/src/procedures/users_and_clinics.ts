import { randomUUID } from 'node:crypto';
import { TRPCError } from '@trpc/server';
import {
  biometricSchema,
  displayFullName,
  type Biometric,
  type Clinic,
  type CreatePatientOptions,
  type PatientRef,
} from '@quorvane/common';
import {
  actingUser,
  forbidden,
  notFound,
  requireAdmin,
  requireClinicMember,
  requireClinicOwner,
} from '../access';
import type { StoredUser } from '../store/api_store';
import type { AuthedContext } from '../trpc';
import { toUserData, type PathsUnder, type ProcedureHandlers } from './handler';

function requireUser(ctx: AuthedContext, uid: string): StoredUser {
  return ctx.store.userByUid(uid) ?? notFound(`User ${uid} not found`);
}

function badRequest(message: string): never {
  throw new TRPCError({ code: 'BAD_REQUEST', message });
}

/** A caller may ask about their own clinics; administrators about anyone's. */
function requireSelfOrAdmin(ctx: AuthedContext, userId: string): void {
  if (ctx.actor.isAdmin) return;
  if (actingUser(ctx.actor).uid !== userId) forbidden('You may only list your own clinics');
}

function uniqueClinics(clinics: Clinic[]): Clinic[] {
  const seen = new Set<string>();
  return clinics.filter((clinic) => !seen.has(clinic.clinic_id) && seen.add(clinic.clinic_id));
}

/** The facts a new patient is registered with, kept as the patient's first biometrics. */
function initialBiometrics(
  options: CreatePatientOptions,
  patientId: string,
  clinicianId: string,
  now: number,
): Biometric[] {
  const common = {
    patient_id: patientId,
    clinic_id: options.clinic_id,
    clinician_id: clinicianId,
    addedAt: now,
    measuredAt: now,
  };
  const dob = typeof options.dob === 'string' ? options.dob : new Date(options.dob).toISOString();
  const records: unknown[] = [
    { ...common, biometric_type: 'weight', biometric_value: { units: options.weight_units, value: Number.parseFloat(options.weight) } },
    { ...common, biometric_type: 'height', biometric_value: { units: options.height_units, value: Number.parseFloat(options.height) } },
    { ...common, biometric_type: 'sex', biometric_value: { value: options.sex } },
    { ...common, biometric_type: 'gender', biometric_value: { value: options.gender } },
    { ...common, biometric_type: 'dob', biometric_value: { dob_iso_string: dob } },
    { ...common, biometric_type: 'activity_level', biometric_value: { value: options.activity_level } },
  ];
  if (options.has_allergies) {
    records.push({ ...common, biometric_type: 'allergies', biometric_value: { allergies_list: options.has_allergies } });
  }
  if (options.has_missing_organs) {
    records.push({
      ...common,
      biometric_type: 'missing_organs',
      biometric_value: { missing_organs_list: options.has_missing_organs },
    });
  }
  return records.map((record) => {
    const parsed = biometricSchema.safeParse(record);
    if (!parsed.success) {
      const type = (record as { biometric_type: string }).biometric_type;
      badRequest(`The patient's ${type} is not valid: ${parsed.error.issues.map((issue) => issue.message).join('; ')}`);
    }
    return parsed.data as Biometric;
  });
}

export const usersAndClinicsHandlers: ProcedureHandlers<
  PathsUnder<'users'> | PathsUnder<'clinics'> | PathsUnder<'admin'>
> = {
  'users.get_associated_quorvane_users': (ctx) =>
    ctx.store.usersBySubject(ctx.actor.sub).map(toUserData),

  'clinics.list': (ctx, input) => {
    switch (input.type) {
      case 'exact':
        return [requireClinicMember(ctx, input.clinic_id)];
      case 'by_clinic_admin':
        requireSelfOrAdmin(ctx, input.clinic_admin_id);
        return ctx.store.clinicsOwnedBy(input.clinic_admin_id);
      case 'by_clinic_membership': {
        requireSelfOrAdmin(ctx, input.clinician_id);
        const asClinician = ctx.store.clinicsWithClinician(input.clinician_id);
        if (input.member_only) return asClinician;
        return uniqueClinics([...ctx.store.clinicsOwnedBy(input.clinician_id), ...asClinician]);
      }
      case 'all':
        requireAdmin(ctx.actor);
        return ctx.store.allClinics();
    }
  },

  'clinics.list_patients': (ctx, input) => {
    if (input.type === 'all') {
      requireAdmin(ctx.actor);
      return ctx.store.allPatients(input.pagination);
    }
    requireClinicMember(ctx, input.clinic_id);
    return ctx.store.patientsOfClinic(input.clinic_id, input.pagination);
  },

  'clinics.add_patient': (ctx, input) => {
    requireClinicMember(ctx, input.clinic_id);
    // The adding clinician is the caller, whatever id the form carried.
    const clinician = actingUser(ctx.actor);
    const now = ctx.now();
    const patientId = randomUUID();
    const biometrics = initialBiometrics(input, patientId, clinician.uid, now);
    const user: StoredUser = {
      uid: patientId,
      email: input.email,
      firstName: input.firstName,
      ...(input.middleName !== undefined && { middleName: input.middleName }),
      lastName: input.lastName,
      createdAt: now,
      updatedAt: now,
      has_electrical_implants: input.has_electrical_implants,
      ...(input.address !== undefined && { address: input.address }),
    };
    const patient: PatientRef = {
      user_id: patientId,
      clinic_id: input.clinic_id,
      addedAt: now,
      fullName: displayFullName(input),
      sex: input.sex,
    };
    ctx.store.transaction(() => {
      ctx.store.insertUser(user);
      ctx.store.insertClinicPatient(patient);
      for (const biometric of biometrics) ctx.store.insertBiometric(biometric);
    });
    return patient;
  },

  'clinics.add_clinician': (ctx, input) => {
    const clinic = requireClinicOwner(ctx, input.clinic_id);
    requireUser(ctx, input.clinician_id);
    if (clinic.owner_id === input.clinician_id) {
      badRequest(`User ${input.clinician_id} already owns clinic ${input.clinic_id}`);
    }
    const { clinicians: _members, ...stored } = clinic;
    ctx.store.transaction(() => {
      ctx.store.addClinician(input.clinic_id, input.clinician_id);
      ctx.store.updateClinic({ ...stored, updatedAt: ctx.now() });
    });
  },

  'clinics.create': (ctx, input) => {
    // A clinic made by anyone else could pass for a real one and draw patients into it.
    requireAdmin(ctx.actor);
    requireUser(ctx, input.owner_id);
    const clinicId = input.clinic_id ?? randomUUID();
    if (ctx.store.clinic(clinicId)) {
      return { success: false, code: 'already_exists', clinic_id: clinicId };
    }
    const now = ctx.now();
    ctx.store.insertClinic({
      clinic_id: clinicId,
      name: input.name,
      owner_id: input.owner_id,
      ...(input.legacy !== undefined && { legacy: input.legacy }),
      createdAt: now,
      updatedAt: now,
    });
    return { success: true, code: 'created', clinic_id: clinicId };
  },

  'admin.clinics.transfer_clinic_ownership': (ctx, input) => {
    const clinic = requireClinicOwner(ctx, input.clinic_id);
    if (!clinic.clinicians?.includes(input.clinician_id)) {
      badRequest(`User ${input.clinician_id} is not a clinician of clinic ${input.clinic_id}`);
    }
    const { clinicians: _members, ...stored } = clinic;
    // The previous owner leaves the clinic; the new owner stops being listed as a clinician.
    ctx.store.transaction(() => {
      ctx.store.removeClinician(input.clinic_id, input.clinician_id);
      ctx.store.updateClinic({ ...stored, owner_id: input.clinician_id, updatedAt: ctx.now() });
    });
  },

  'admin.users.list': (ctx) => {
    requireAdmin(ctx.actor);
    return ctx.store.allUsers().map(toUserData);
  },

  'admin.users.create_new_quorvane_user': (ctx, input) => {
    requireAdmin(ctx.actor);
    if (ctx.store.usersBySubject(input.auth0).length > 0) {
      throw new TRPCError({
        code: 'CONFLICT',
        message: `A Quorvane user already exists for ${input.auth0}`,
      });
    }
    const uid = randomUUID();
    ctx.store.insertUser({
      uid,
      auth0: input.auth0,
      email: input.email,
      firstName: input.firstName,
      lastName: input.lastName,
      createdAt: ctx.now(),
    });
    return uid;
  },

  'admin.users.legacy_user_import': (ctx, input) => {
    requireAdmin(ctx.actor);
    const { legacy_user: legacyUser, biometrics = [], clinic_id: clinicId } = input;
    if (ctx.store.userByUid(legacyUser.uid)) return { status: 'already_exists' };
    if (clinicId !== undefined && !ctx.store.clinic(clinicId)) {
      return { status: 'error', message: `Clinic ${clinicId} not found` };
    }
    const foreign = biometrics.find((biometric) => biometric.patient_id !== legacyUser.uid);
    if (foreign) {
      return { status: 'error', message: `Biometric of patient ${foreign.patient_id} given for user ${legacyUser.uid}` };
    }
    const sex = biometrics.find((biometric) => biometric.biometric_type === 'sex')?.biometric_value as
      | { value?: PatientRef['sex'] }
      | undefined;
    const { firstName, middleName, lastName } = legacyUser;
    const fullName =
      firstName !== undefined && lastName !== undefined
        ? displayFullName({ firstName, middleName, lastName })
        : undefined;
    ctx.store.transaction(() => {
      ctx.store.insertUser({ ...legacyUser });
      if (clinicId !== undefined) {
        ctx.store.insertClinicPatient({
          user_id: legacyUser.uid,
          clinic_id: clinicId,
          addedAt: ctx.now(),
          ...(fullName !== undefined && { fullName }),
          legacy: true,
          ...(sex?.value !== undefined && { sex: sex.value }),
        });
      }
      for (const biometric of biometrics) ctx.store.insertBiometric(biometric);
    });
    return { status: 'success' };
  },
};

