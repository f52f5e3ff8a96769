import { describe, expect, it } from 'vitest';
import { buildCreatePatientOptions, getAddedPatientHref } from './createPatientOptions';
import { LATEST_DATE_OF_BIRTH, healthInfoSchema, personalInfoSchema } from './schemas';

const CLINIC = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';
const personal = { firstName: 'Jo', lastName: 'Lee', dob: new Date('1990-05-17T00:00:00.000Z'), sex: 'female', gender: 'male' };
const health = {
  weight: '70kg', weight_units: 'kg', height: '172', height_units: 'cm', activity_level: 'sedentary',
  has_missing_organs: [], has_allergies: [], has_electrical_implants: false,
};
const account = { email: 'jo.lee@example.com' };

function preparationError(steps: unknown[], subject: string | undefined): string {
  try {
    buildCreatePatientOptions(steps, CLINIC, subject);
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  return 'no error';
}

describe('the new patient record', () => {
  it('sends the typed weight and a picked day as that day at midnight UTC', () => {
    const options = buildCreatePatientOptions([personal, health, account], CLINIC, 'auth0|fixture-clinician');
    expect(options).toMatchObject({ weight: '70kg', dob: '1990-05-17T00:00:00.000Z', has_missing_organs: [], has_allergies: [] });
    expect(Object.keys(options)).not.toContain('middleName');
    expect(buildCreatePatientOptions([{ ...personal, dob: '1990-05-17' }, health, account], CLINIC, 'auth0|x').dob)
      .toBe('1990-05-17T00:00:00.000Z');
  });

  it.each([
    { case: 'two steps', steps: [personal, health], message: 'Invalid form data, expected array of length 3' },
    { case: 'an empty step', steps: [personal, {}, account], message: 'Invalid form data, expected non-null values for all form steps' },
    { case: 'a missing step', steps: [personal, null, account], message: 'Invalid form data, expected non-null values for all form steps' },
    { case: 'a date of birth that is no date', steps: [{ ...personal, dob: 12 }, health, account], message: 'Invalid form data, failed to parse date of birth' },
    { case: 'an unreadable date text', steps: [{ ...personal, dob: 'soon' }, health, account], message: 'Invalid form data, failed to parse date of birth' },
  ])('refuses $case', ({ steps, message }) => {
    expect(preparationError(steps, 'auth0|fixture-clinician')).toBe(message);
  });

  it('needs a signed-in subject of the identity provider\'s form', () => {
    expect(preparationError([personal, health, account], undefined)).toBe('Failed to load your user ID!');
    expect(preparationError([personal, health, account], 'google-oauth2|123')).toMatch(/Invalid/);
  });

  it('links to the new patient with the sex it was registered with', () => {
    const options = buildCreatePatientOptions([personal, health, account], CLINIC, 'auth0|x');
    expect(getAddedPatientHref('p-1', CLINIC, options)).toBe(`/patient?patient_id=p-1&clinic_id=${CLINIC}&patient_name=Jo+Lee&patient_sex=female`);
  });
});

describe('step rules', () => {
  const messages = (result: { success: boolean; error?: { issues: { message: string }[] } }) =>
    result.success ? [] : result.error!.issues.map((issue) => issue.message);

  it('takes the day before the latest date of birth and refuses the current day', () => {
    const dayBefore = new Date(LATEST_DATE_OF_BIRTH.getTime() - 24 * 60 * 60 * 1000);
    expect(messages(personalInfoSchema.safeParse({ ...personal, dob: dayBefore }))).toEqual([]);
    expect(messages(personalInfoSchema.safeParse({ ...personal, dob: new Date() }))).toEqual(['Date of birth must be in the past']);
  });

  it('asks for untouched selects with "Required" and checks names and weights', () => {
    expect(messages(personalInfoSchema.safeParse({ ...personal, sex: undefined, gender: undefined }))).toEqual(['Required', 'Required']);
    expect(messages(personalInfoSchema.safeParse({ ...personal, firstName: 'J', lastName: 'L' }))).toEqual([
      'First name must be at least 2 characters long',
      'Last name must be at least 2 characters long',
    ]);
    expect(messages(personalInfoSchema.safeParse({ ...personal, firstName: 'f'.repeat(96), lastName: 'l'.repeat(96) }))).toEqual([]);
    expect(messages(personalInfoSchema.safeParse({ ...personal, firstName: 'f'.repeat(150), lastName: 'l'.repeat(97) }))).toEqual([
      'Please enter a first name under 96 characters long',
      'Please enter a last name under 96 characters long',
    ]);
    expect(messages(personalInfoSchema.safeParse({ ...personal, firstName: '   ', lastName: '  ' }))).toEqual([
      'First name must not be blank',
      'Last name must not be blank',
    ]);
    expect(messages(healthInfoSchema.safeParse({ ...health, weight: 'heavy', activity_level: undefined }))).toEqual([
      'Weight must be a number',
      'Required',
    ]);
  });
});
