import { z } from 'zod';
import {
  addressSchema,
  biometricSchema,
  clinicSchema,
  createAssessmentFormSchema,
  createPatientOptionsSchema,
  firstNameSchema,
  lastNameSchema,
  listPatientQuerySchema,
  middleNameSchema,
  newClinicianUserSchema,
  newClinicNameSchema,
  ownershipSchema,
  paginationOptionsSchema,
  patientRefSchema,
  queryClinicsOptionsSchema,
  queryScanTagsSchema,
  queryUploadedScansSchema,
  scanSessionAssessmentSchema,
  scanSessionSchema,
  scanSessionTabProfilesSchema,
  scanTagRefSchema,
  sessionNotesSchema,
  TEXT_LIMITS,
  boundedText,
  boundedList,
  MAX_BIOMETRICS_PER_CALL,
  TOO_MANY_BIOMETRICS_MESSAGE,
  profileNameSchema,
  uploadedScanSchema,
  uploadedScanSessionProfileSchema,
  uploadScanInputSchema,
  uploadScanOutputSchema,
  zonesGroupDefinitionSchema,
} from '@quorvane/common';
import type { AuthScope } from './scopes';
import type { UserData } from './user_data';

/**
 * The thirty remote procedures of the API server: path, kind, input, answer and
 * the access scopes a token must carry for them. The client derives the typing
 * of its procedure proxy from this table and the server builds its router from
 * it, so the two cannot drift apart.
 */

export type ProcedureKind = 'query' | 'mutation';

export interface ProcedureDefinition<
  K extends ProcedureKind = ProcedureKind,
  I extends z.ZodTypeAny = z.ZodTypeAny,
  O extends z.ZodTypeAny = z.ZodTypeAny,
> {
  kind: K;
  input: I;
  output: O;
  /**
   * Scopes that every call of this procedure names, so the server can demand
   * them. Calls may name more (the start wizard names "upload:biometrics").
   */
  scopes: readonly AuthScope[];
  /** Scopes that only some forms of the input need ("list:clinics" for every clinic). */
  scopesFor?(input: z.output<I>): readonly AuthScope[];
}

function query<I extends z.ZodTypeAny, O extends z.ZodTypeAny>(
  definition: Omit<ProcedureDefinition<'query', I, O>, 'kind' | 'scopes'> & {
    scopes?: readonly AuthScope[];
  },
): ProcedureDefinition<'query', I, O> {
  return { kind: 'query', scopes: [], ...definition };
}

function mutation<I extends z.ZodTypeAny, O extends z.ZodTypeAny>(
  definition: Omit<ProcedureDefinition<'mutation', I, O>, 'kind' | 'scopes'> & {
    scopes?: readonly AuthScope[];
  },
): ProcedureDefinition<'mutation', I, O> {
  return { kind: 'mutation', scopes: [], ...definition };
}

const id = z.string().uuid();
const time = z.number().int().nonnegative();
const noInput = z.undefined();
const nothing = z.void();

export const userDataSchema: z.ZodType<UserData> = z
  .object({
    uid: z.string(),
    email: z.string().optional(),
    phone: z.string().optional(),
    createdAt: time.optional(),
    firstName: z.string().optional(),
    lastName: z.string().optional(),
  })
  .strict();

const clinicMembershipChangeSchema = z.object({ clinic_id: id, clinician_id: id }).strict();

export const createClinicInputSchema = clinicSchema
  .pick({ name: true, owner_id: true, clinic_id: true, legacy: true })
  .partial({ clinic_id: true, legacy: true })
  .extend({ name: newClinicNameSchema });

export const createClinicOutputSchema = z
  .object({ success: z.boolean(), code: z.string(), clinic_id: id.optional() })
  .strict();

/**
 * The legacy software kept contact details as free text, not checked as
 * addresses or numbers; they are held to the same lengths as everywhere else.
 */
function legacyText(max: number, label: string) {
  return boundedText(max, `${label} must be at most ${max} characters long`);
}

/** A user record as the legacy software's files describe it (read by the legacy import). */
export const legacyUserDataSchema = z
  .object({
    uid: id,
    // Bounded as a patient's names are: a legacy patient is listed by its full name.
    firstName: firstNameSchema.optional(),
    middleName: middleNameSchema.optional(),
    lastName: lastNameSchema.optional(),
    email: legacyText(TEXT_LIMITS.email, 'E-mail address').optional(),
    phone: legacyText(TEXT_LIMITS.phone, 'Phone number').optional(),
    secondary_phone: legacyText(TEXT_LIMITS.phone, 'Secondary phone number').optional(),
    occupation: legacyText(TEXT_LIMITS.occupation, 'Occupation').optional(),
    address: addressSchema.optional(),
    createdAt: time,
    updatedAt: time,
    legacy: z.literal(true),
  })
  .strict();

export type LegacyUserData = z.infer<typeof legacyUserDataSchema>;

export const legacyUserImportInputSchema = z
  .object({
    legacy_user: legacyUserDataSchema,
    biometrics: boundedList(MAX_BIOMETRICS_PER_CALL, TOO_MANY_BIOMETRICS_MESSAGE, z.array(biometricSchema)).optional(),
    clinic_id: id.optional(),
  })
  .strict();

export const legacyUserImportOutputSchema = z.union([
  z.object({ status: z.literal('success') }).strict(),
  z.object({ status: z.literal('already_exists') }).strict(),
  z.object({ status: z.literal('error'), message: z.string() }).strict(),
]);

export const listAssessmentsInputSchema = z.union([
  z.object({ clinic_id: id }).strict(),
  z.object({ global: z.literal(true) }).strict(),
]);

export const listScanSessionsInputSchema = z.union([
  z.object({ patient_id: id, clinic_id: id }).strict(),
  z.object({ global: z.literal(true), pagination: paginationOptionsSchema.optional() }).strict(),
]);

export const createScanSessionInputSchema = z
  .object({ clinic_id: id, patient_id: id, assessment_id: id, session_id: id })
  .strict();

export const sessionProfileQuerySchema = z.object({ method: ownershipSchema }).strict();

export const DEFAULT_SESSION_PROFILE_NAME = 'Default Profile';

export const saveSessionProfileInputSchema = z
  .object({
    tabs: scanSessionTabProfilesSchema,
    profile_name: profileNameSchema.default(DEFAULT_SESSION_PROFILE_NAME),
    ownership: ownershipSchema.default({ global: true }),
  })
  .strict();

export const tagScanInputSchema = scanTagRefSchema.pick({
  scan_id: true,
  session_id: true,
  assessment_id: true,
  tag_name: true,
  scan_tag_ref_id: true,
  tag_time: true,
});

export const listZonesInputSchema = z
  .object({ type: z.literal('CLINIC'), clinic_id: id, include_global: z.boolean() })
  .strict();

export const procedureCatalogue = {
  'users.get_associated_quorvane_users': query({
    input: noInput,
    output: z.array(userDataSchema),
  }),

  'clinics.list': query({
    input: queryClinicsOptionsSchema,
    output: z.array(clinicSchema),
    scopesFor: (input) => (input.type === 'all' ? ['list:clinics'] : []),
  }),
  'clinics.list_patients': query({
    input: listPatientQuerySchema,
    output: z.array(patientRefSchema),
    scopes: ['list:patients'],
  }),
  'clinics.add_patient': mutation({
    input: createPatientOptionsSchema,
    output: patientRefSchema,
    scopes: ['create:patients'],
  }),
  'clinics.add_clinician': mutation({
    input: clinicMembershipChangeSchema,
    output: nothing,
    scopes: ['add:clinicians'],
  }),
  'clinics.create': mutation({
    input: createClinicInputSchema,
    output: createClinicOutputSchema,
    scopesFor: (input) =>
      input.legacy === true || input.clinic_id !== undefined ? ['create:clinics'] : [],
  }),

  'admin.clinics.transfer_clinic_ownership': mutation({
    input: clinicMembershipChangeSchema,
    output: nothing,
  }),
  'admin.users.list': query({
    input: noInput,
    output: z.array(userDataSchema),
  }),
  'admin.users.create_new_quorvane_user': mutation({
    input: newClinicianUserSchema,
    output: z.string(),
  }),
  'admin.users.legacy_user_import': mutation({
    input: legacyUserImportInputSchema,
    output: legacyUserImportOutputSchema,
  }),

  'assessments.list': query({
    input: listAssessmentsInputSchema,
    output: z.array(scanSessionAssessmentSchema),
    scopes: ['read:assessments'],
  }),
  'assessments.create': mutation({
    input: createAssessmentFormSchema,
    output: scanSessionAssessmentSchema,
    scopes: ['create:assessments'],
  }),
  'assessments.get': query({
    input: z.object({ assessment_id: id }).strict(),
    output: scanSessionAssessmentSchema,
    scopes: ['read:assessments'],
  }),

  'biometrics.get': query({
    input: z.object({ query_type: z.literal('all') }).strict(),
    output: z.array(biometricSchema),
    scopes: ['read:biometrics'],
  }),
  'biometrics.create': mutation({
    input: boundedList(MAX_BIOMETRICS_PER_CALL, TOO_MANY_BIOMETRICS_MESSAGE, z.array(biometricSchema)),
    output: z.number().int().nonnegative(),
  }),

  'scans.query': query({
    input: queryUploadedScansSchema,
    output: z.array(uploadedScanSchema),
  }),
  'scans.upload': mutation({
    input: uploadScanInputSchema,
    output: uploadScanOutputSchema,
  }),

  'scan_sessions.list_scan_sessions': query({
    input: listScanSessionsInputSchema,
    output: z.array(scanSessionSchema),
    scopes: ['read:scan'],
  }),
  'scan_sessions.create_scan_session': mutation({
    input: createScanSessionInputSchema,
    output: scanSessionSchema,
    scopes: ['upload:scan'],
  }),
  'scan_sessions.get_scan_session': query({
    input: z.object({ session_id: id }).strict(),
    output: scanSessionSchema,
    scopes: ['read:scan'],
  }),
  'scan_sessions.read_notes': query({
    input: z.object({ session_id: id }).strict(),
    output: z.string().nullable(),
  }),
  'scan_sessions.set_notes': mutation({
    input: z.object({ session_id: id, notes: sessionNotesSchema }).strict(),
    output: nothing,
  }),
  'scan_sessions.load_session_profile': query({
    input: sessionProfileQuerySchema,
    output: uploadedScanSessionProfileSchema,
  }),
  'scan_sessions.save_session_profile': mutation({
    input: saveSessionProfileInputSchema,
    output: nothing,
  }),

  'scan_tags.list_tags': query({
    input: queryScanTagsSchema,
    output: z.array(scanTagRefSchema),
    scopes: ['read:scan'],
  }),
  'scan_tags.tag_scan': mutation({
    input: tagScanInputSchema,
    output: scanTagRefSchema,
  }),

  'zones.list': query({
    input: listZonesInputSchema,
    output: z.array(zonesGroupDefinitionSchema),
  }),
  'zones.get': query({
    input: id,
    output: zonesGroupDefinitionSchema,
  }),
  'zones.save': mutation({
    input: zonesGroupDefinitionSchema,
    output: nothing,
  }),

  'inference.bioelectricAge': query({
    input: z.object({ scan_id: id }).strict(),
    output: z.number(),
  }),
} satisfies Record<string, ProcedureDefinition>;

export type ProcedureCatalogue = typeof procedureCatalogue;
export type ProcedurePath = keyof ProcedureCatalogue & string;

export const procedurePaths = Object.keys(procedureCatalogue) as ProcedurePath[];

export type ProcedureInput<P extends ProcedurePath> = z.input<ProcedureCatalogue[P]['input']>;
export type ParsedProcedureInput<P extends ProcedurePath> = z.output<
  ProcedureCatalogue[P]['input']
>;
export type ProcedureResult<P extends ProcedurePath> = z.output<ProcedureCatalogue[P]['output']>;

/** The scopes a call with this input must carry, beyond openid, profile and email. */
export function requiredScopesOf<P extends ProcedurePath>(
  path: P,
  input: ParsedProcedureInput<P>,
): AuthScope[] {
  const definition: ProcedureDefinition = procedureCatalogue[path];
  return [...definition.scopes, ...(definition.scopesFor?.(input) ?? [])];
}
