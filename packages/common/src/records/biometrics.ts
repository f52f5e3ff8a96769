import { z } from 'zod';
import { DATE_OF_BIRTH_RANGE_MESSAGE, isIsoDateText, isPlausibleDateOfBirth } from './isoDate';
import {
  activityLevelOptionsSchema,
  genderSchema,
  heightUnitSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  sexSchema,
  weightUnitSchema,
} from './patients';
import { choiceSchema, requiredValue, timeSchema, uuidSchema } from './primitives';
import { boundedText, TEXT_LIMITS } from './text';

/**
 * The largest body measures taken, whatever the unit: no one weighs more than
 * 1,500 (kg or lbs) or stands taller than 300 (cm or in), and no heart beats
 * more than 300 times a minute. Beyond them a value is a typing error.
 */
export const MAX_WEIGHT = 1500;
export const MAX_HEIGHT = 300;
export const MAX_HEART_RATE_BPM = 300;

/** A body measure: above 0, finite (JSON's 1e400 reads as Infinity) and at most `max`. */
const measure = (max: number) => z.number().positive().finite().max(max);

export const isoDateTextSchema = boundedText(TEXT_LIMITS.shortEntry).pipe(z.string().refine(isIsoDateText));

/** A date of birth: a calendar date from the earliest one taken up to today. */
export const dateOfBirthTextSchema = isoDateTextSchema.refine(isPlausibleDateOfBirth, DATE_OF_BIRTH_RANGE_MESSAGE);

/** The value form of each kind of biometric, in the order the forms offer them. */
export const biometricValueSchemas = {
  weight: z.object({ units: weightUnitSchema, value: measure(MAX_WEIGHT) }).strict(),
  height: z.object({ units: heightUnitSchema, value: measure(MAX_HEIGHT) }).strict(),
  sex: z.object({ value: sexSchema }).strict(),
  gender: z.object({ value: genderSchema }).strict(),
  dob: z.object({ dob_iso_string: dateOfBirthTextSchema }).strict(),
  missing_organs: z.object({ missing_organs_list: missingOrgansSchema }),
  allergies: z.object({ allergies_list: patientAllergiesSchema }),
  activity_level: z.object({ value: activityLevelOptionsSchema }).strict(),
  heart_rate: z.object({ bpm: z.number().nonnegative().finite().max(MAX_HEART_RATE_BPM) }).strict(),
} as const;

export type BiometricDataType = keyof typeof biometricValueSchemas;

/** The most biometrics one call stores: a patient's first facts are eight. */
export const MAX_BIOMETRICS_PER_CALL = 64;
export const TOO_MANY_BIOMETRICS_MESSAGE = `At most ${MAX_BIOMETRICS_PER_CALL} biometrics may be stored at once`;

export type BiometricValue<T extends BiometricDataType = BiometricDataType> = z.infer<
  (typeof biometricValueSchemas)[T]
>;

const biometricTypeNames = Object.keys(biometricValueSchemas) as [
  BiometricDataType,
  ...BiometricDataType[],
];

export const biometricTypeSchema = choiceSchema(biometricTypeNames);

export const humanFriendlyBiometricLabels: Record<BiometricDataType, string> = {
  weight: 'Weight',
  height: 'Height',
  sex: 'Sex',
  gender: 'Gender',
  dob: 'Date of birth',
  missing_organs: 'Missing Organs',
  allergies: 'Allergies',
  activity_level: 'Activity Level',
  heart_rate: 'Heart Rate',
};

/** Icon-font glyph per kind; kinds without one show none. */
export const biometricIcons: Partial<Record<BiometricDataType, string>> = {
  weight: 'barbell',
  dob: 'calendar',
  activity_level: 'walk',
  heart_rate: 'fitness',
};

export type Biometric<T extends BiometricDataType = BiometricDataType> = {
  [K in T]: {
    _id?: unknown;
    patient_id: string;
    clinic_id?: string;
    clinician_id?: string;
    addedAt: number;
    measuredAt: number;
    biometric_type: K;
    biometric_value: BiometricValue<K>;
  };
}[T];

const BIOMETRIC_MISMATCH_MESSAGE = 'Biometric value does not match the type';

export const biometricSchema = z
  .object({
    _id: z.any().optional(),
    patient_id: uuidSchema,
    clinic_id: uuidSchema.optional(),
    clinician_id: uuidSchema.optional(),
    addedAt: timeSchema,
    measuredAt: timeSchema,
    biometric_type: biometricTypeSchema,
    biometric_value: requiredValue(),
  })
  .strict()
  .superRefine((record, ctx) => {
    const { biometric_type: type, biometric_value: value } = record;
    const mismatch = () =>
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message: BIOMETRIC_MISMATCH_MESSAGE,
        path: ['biometric_value'],
      });
    if (typeof value !== 'object' || value === null) {
      console.error('Biometric value is not an object', type, value);
      mismatch();
      return;
    }
    const result = biometricValueSchemas[type].safeParse(value);
    if (!result.success) {
      console.error('Biometric value does not match the type: ', result.error, type, value);
      mismatch();
    }
  })
  // The value as its form reads it: a form that is not strict drops the
  // fields it does not know, as every other record's forms do.
  .transform((record) => ({
    ...record,
    biometric_value: biometricValueSchemas[record.biometric_type].parse(record.biometric_value),
  })) as unknown as z.ZodType<Biometric, z.ZodTypeDef, unknown>;
