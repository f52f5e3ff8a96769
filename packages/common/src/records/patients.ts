import { z } from 'zod';
import { paginationOptionsSchema } from './pagination';
import { choiceSchema, timeSchema, uuidSchema } from './primitives';
import { firstCharacter, hasVisibleCharacter, withNameRule } from './text';
import { boundedList } from './treeBounds';

export const MAX_NAME_LENGTH = 96;

/** The names' lengths alone, for forms that add bounds of their own before the name rule. */
export const firstNameTextSchema = z
  .string()
  .max(MAX_NAME_LENGTH, 'Please enter a first name under 96 characters long');
export const middleNameTextSchema = z
  .string()
  .max(MAX_NAME_LENGTH, 'Please enter middle name(s) under 96 characters long');
export const lastNameTextSchema = z
  .string()
  .max(MAX_NAME_LENGTH, 'Please enter a last name under 96 characters long');

export const firstNameSchema = withNameRule(firstNameTextSchema, 'First name');
/** A middle name may be left empty; one that is given follows the name rule. */
export const middleNameSchema = withNameRule(middleNameTextSchema, 'Middle name', { blankFrom: 1 });
export const lastNameSchema = withNameRule(lastNameTextSchema, 'Last name');

/** A name of spaces, or of characters that show nothing, names no one. */
export function hasNameText(text: string): boolean {
  return hasVisibleCharacter(text);
}

export const BLANK_FIRST_NAME_MESSAGE = 'First name must not be blank';
export const BLANK_LAST_NAME_MESSAGE = 'Last name must not be blank';

export interface PersonName {
  firstName: string;
  middleName?: string;
  lastName: string;
}

export function displayFullName({ firstName, middleName, lastName }: PersonName): string {
  // The initial is the middle name's first character as a reader sees it: a
  // code unit could be half of one.
  return middleName ? `${firstName} ${firstCharacter(middleName)}. ${lastName}` : `${firstName} ${lastName}`;
}

export const sexSchema = choiceSchema(['male', 'female'], 'Please select male or female at birth');

export type Sex = z.infer<typeof sexSchema>;

export function isValidSex(value: unknown): value is Sex {
  return sexSchema.safeParse(value).success;
}

export const genderSchema = choiceSchema(
  ['male', 'female', 'non-binary'],
  'Please select which gender best applies to you',
);

export type Gender = z.infer<typeof genderSchema>;

export const activityLevelSelectOptions = [
  { label: 'Sedentary (inactive)', value: 'sedentary' },
  { label: 'Lightly Active', value: 'lightly-active' },
  { label: 'Moderately Active', value: 'moderately-active' },
  { label: 'Very Active', value: 'very-active' },
] as const;

export const activityLevelOptionsSchema = choiceSchema([
  'sedentary',
  'lightly-active',
  'moderately-active',
  'very-active',
]);

export type ActivityLevelOption = z.infer<typeof activityLevelOptionsSchema>;

export const weightUnitSchema = choiceSchema(['kg', 'lbs'], "Units must be 'kg' or 'lbs'");
export const heightUnitSchema = choiceSchema(['cm', 'in'], "Units must be 'cm' or 'in'");

export type WeightUnit = z.infer<typeof weightUnitSchema>;
export type HeightUnit = z.infer<typeof heightUnitSchema>;

export const humanReadableMissingOrgans = {
  pancreas: 'Pancreas',
  liver: 'Liver',
  kidney: 'Kidney',
  appendix: 'Appendix',
  gallbladder: 'Gallbladder',
  tonsils: 'Tonsils',
  adenoids: 'Adenoids',
  uterus: 'Uterus',
  spleen: 'Spleen',
  thymus: 'Thymus Gland',
  thyroid: 'Thyroid Gland',
  stomach: 'Stomach',
  lung: 'Lung',
  colon: 'Colon',
  adrenal_gland: 'Adrenal Gland',
  cerebellum: 'Cerebellum',
  duodenum: 'Duodenum',
  prostate: 'Prostate',
  pituitary_gland: 'Pituitary Gland',
  small_intestine: 'Small Intestine',
  heart: 'Heart',
} as const;

export type MissingOrgan = keyof typeof humanReadableMissingOrgans;

const missingOrganNames = Object.keys(humanReadableMissingOrgans) as [
  MissingOrgan,
  ...MissingOrgan[],
];

export const selectMissingOrgansOptions = missingOrganNames.map((value) => ({
  label: humanReadableMissingOrgans[value],
  value,
}));

// Each list is counted before its items are read: it names each choice at most once.
export const missingOrgansSchema = boundedList(
  missingOrganNames.length,
  `Cannot list more than ${missingOrganNames.length} missing organs`,
  z.array(choiceSchema(missingOrganNames, 'Invalid missing organ type')),
).optional();

export const humanReadableAllergies = {
  animals: 'Dander (animals)',
  gluten: 'Gluten',
  dairy: 'Dairy',
  pollen: 'Pollen',
  shellfish: 'Shellfish',
  eggs: 'Eggs',
  peanuts: 'Peanuts',
  soy: 'Soy',
  mold: 'Mold',
  tree_nuts: 'Tree Nuts',
  latex: 'Latex',
  sulfites: 'Sulfites',
  penicillin: 'Penicillin',
  wheat: 'Wheat',
  dust_mites: 'Dust Mites',
  garlic: 'Garlic',
  onions: 'Onions',
  mustard: 'Mustard',
  fish: 'Fish',
  sesame: 'Sesame',
} as const;

export type Allergy = keyof typeof humanReadableAllergies;

const allergyNames = Object.keys(humanReadableAllergies) as [Allergy, ...Allergy[]];

export const selectAllergiesOptions = allergyNames.map((value) => ({
  label: humanReadableAllergies[value],
  value,
}));

export const patientAllergiesSchema = boundedList(
  allergyNames.length,
  `Cannot list more than ${allergyNames.length} allergies`,
  z.array(choiceSchema(allergyNames, 'Invalid allergy type')),
).optional();

const patientRefFields = {
  user_id: uuidSchema,
  clinic_id: uuidSchema,
  addedAt: timeSchema,
  fullName: z
    .string()
    .max(
      MAX_NAME_LENGTH * 3,
      'Full name must not be more than max length for first, middle, last names combined',
    )
    .optional(),
  legacy: z.boolean().optional(),
  sex: sexSchema.optional(),
};

export const userClinicPatientMappingSchema = z
  .object({ _id: z.any().optional(), ...patientRefFields })
  .strict();

export type UserClinicPatientMapping = z.infer<typeof userClinicPatientMappingSchema>;

export const patientRefSchema = z.object(patientRefFields).strict();

export type PatientRef = z.infer<typeof patientRefSchema>;

export const listPatientQueryResultSchema = z.array(patientRefSchema);

export const queryClinicPatientsSchema = z.union([
  z.object({ type: z.literal('clinic_id'), clinic_id: uuidSchema }),
  z.object({ type: z.literal('patient_id'), patient_id: uuidSchema }),
]);

export type QueryClinicPatients = z.infer<typeof queryClinicPatientsSchema>;

export const listPatientQuerySchema = z.union([
  z.object({
    type: z.literal('clinicPatients'),
    clinic_id: uuidSchema,
    pagination: paginationOptionsSchema.optional(),
  }),
  z.object({ type: z.literal('all'), pagination: paginationOptionsSchema.optional() }),
]);

export type ListPatientQuery = z.infer<typeof listPatientQuerySchema>;
