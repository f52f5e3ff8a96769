import { randomUUID } from 'node:crypto';
import type { Assessment } from '@quorvane/common';
import {
  actingUser,
  notFound,
  requireAdmin,
  requireClinicMember,
  requireOwnershipManage,
  requireOwnershipRead,
  requirePatientAccess,
  requirePatientInClinic,
} from '../access';
import type { PathsUnder, ProcedureHandlers } from './handler';

export const assessmentsAndBiometricsHandlers: ProcedureHandlers<
  PathsUnder<'assessments'> | PathsUnder<'biometrics'>
> = {
  'assessments.list': (ctx, input) => {
    if ('global' in input) {
      // Every assessment a session may name, for the administrators' dataset export.
      requireAdmin(ctx.actor);
      const clinicOwned = ctx.store.allClinics().flatMap((clinic) => ctx.store.assessmentsOfClinic(clinic.clinic_id));
      return [...ctx.store.globalAssessments(), ...clinicOwned];
    }
    requireClinicMember(ctx, input.clinic_id);
    return [...ctx.store.globalAssessments(), ...ctx.store.assessmentsOfClinic(input.clinic_id)];
  },

  'assessments.create': (ctx, input) => {
    requireOwnershipManage(ctx, input.ownership);
    const assessment: Assessment = {
      ...input,
      assessment_id: randomUUID(),
      creator: actingUser(ctx.actor).uid,
    };
    ctx.store.insertAssessment(assessment);
    return assessment;
  },

  'assessments.get': (ctx, input) => {
    const assessment =
      ctx.store.assessment(input.assessment_id) ?? notFound(`Assessment ${input.assessment_id} not found`);
    requireOwnershipRead(ctx, assessment.ownership);
    return assessment;
  },

  'biometrics.get': (ctx) => {
    requireAdmin(ctx.actor);
    return ctx.store.allBiometrics();
  },

  'biometrics.create': (ctx, input) => {
    const clinician = actingUser(ctx.actor);
    for (const biometric of input) {
      if (biometric.clinic_id !== undefined) {
        requireClinicMember(ctx, biometric.clinic_id);
        requirePatientInClinic(ctx, biometric.patient_id, biometric.clinic_id);
      } else {
        requirePatientAccess(ctx, biometric.patient_id);
      }
    }
    // The recording time and the recording clinician are the server's to state.
    const addedAt = ctx.now();
    ctx.store.transaction(() => {
      for (const biometric of input) {
        ctx.store.insertBiometric({ ...biometric, clinician_id: clinician.uid, addedAt });
      }
    });
    return input.length;
  },
};
