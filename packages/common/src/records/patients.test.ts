import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  activityLevelSelectOptions,
  addressSchema,
  biometricSchema,
  clinicNameSchema,
  clinicSchema,
  newClinicNameSchema,
  createPatientOptionsSchema,
  displayFullName,
  isValidSex,
  newClinicianUserSchema,
  queryClinicsOptionsSchema,
  selectAllergiesOptions,
  selectMissingOrgansOptions,
  sexSchema,
  userClinicPatientMappingSchema,
  patientRefSchema,
  listPatientQuerySchema,
  middleNameSchema,
} from '../index';
import { isIsoDateText } from './isoDate';
import { ID_A, ID_B, ID_C, issuesOf, messagesOf } from '../test/fixtures';

beforeEach(() => {
  // The biometric check logs why a value was refused; keep test output readable.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

const address = {
  city: 'Leeds',
  country: 'UK',
  postalCode: 'LS1 4AP',
  streetAddress: '1 Park Row',
  stateProvince: 'WY',
};

describe('clinics', () => {
  const clinic = { clinic_id: ID_A, name: 'North Clinic', owner_id: ID_B, createdAt: 1, updatedAt: 2 };

  it.each([
    [{}, []],
    [{ address: null }, []],
    [{ address }, []],
    [{ address: { ...address, stateProvince: undefined } }, ['address.stateProvince: Required']],
    [{ address: { ...address, city: 'Ab', country: 'U' } }, [
      'address.city: City name must be at least 3 characters long',
      'address.country: Country name must be at least 2 characters long',
    ]],
    [{ practiceType: 'p'.repeat(64) }, []],
    [{ practiceType: 'p'.repeat(65) }, ['practiceType: Practice type must be less than 64 characters']],
    [{ name: 'Ab' }, ['name: Clinic name must be at least 3 characters long']],
    [{ name: 'n'.repeat(100) }, []],
    [{ name: 'n'.repeat(101) }, ['name: Clinic name must be at most 100 characters long']],
    [{ clinicians: [ID_C, 'x'] }, ['clinicians.1: Invalid uuid']],
    [{ createdAt: 1.5 }, ['createdAt: Expected integer, received float']],
  ])('%j', (change, expected) => {
    expect(issuesOf(clinicSchema, { ...clinic, ...change })).toEqual(expected);
  });

  it.each([
    ['North Clinic', []],
    ['   ', ['Clinic name must not be blank']],
    [' \t\n ', ['Clinic name must not be blank']],
    ['n'.repeat(101), ['Clinic name must be at most 100 characters long']],
  ])('a new clinic named %j', (name, expected) => {
    expect(messagesOf(newClinicNameSchema, name)).toEqual(expected);
    // Stored clinics keep the rules they were made under.
    expect(messagesOf(clinicNameSchema, '   ')).toEqual([]);
  });

  it.each([
    [{ type: 'exact', clinic_id: ID_A }, []],
    [{ type: 'by_clinic_membership', clinician_id: ID_A, member_only: false }, []],
    [{ type: 'by_clinic_membership', clinician_id: ID_A }, [': Invalid input']],
    [{ type: 'all' }, []],
    [{ type: 'all', clinic_id: ID_A }, [": Unrecognized key(s) in object: 'clinic_id'"]],
  ])('clinic query %j', (query, expected) => {
    expect(issuesOf(queryClinicsOptionsSchema, query)).toEqual(expected);
  });

  it('an address is complete', () => {
    expect(issuesOf(addressSchema, address)).toEqual([]);
  });
});

describe('patients', () => {
  it.each([
    [{ firstName: 'Ann', middleName: 'Marie', lastName: 'Lee' }, 'Ann M. Lee'],
    [{ firstName: 'Ann', middleName: '', lastName: 'Lee' }, 'Ann Lee'],
    [{ firstName: 'Ann', lastName: 'Lee' }, 'Ann Lee'],
  ])('displayFullName %j', (name, expected) => {
    expect(displayFullName(name)).toBe(expected);
  });

  it('names are bounded at 96 characters', () => {
    expect(messagesOf(middleNameSchema, 'm'.repeat(96))).toEqual([]);
    expect(messagesOf(middleNameSchema, 'm'.repeat(97))).toEqual([
      'Please enter middle name(s) under 96 characters long',
    ]);
  });

  it('a patient reference is a clinic mapping without the storage id', () => {
    const ref = { user_id: ID_A, clinic_id: ID_B, addedAt: 3, sex: 'female', fullName: 'Ann Lee' };
    expect(issuesOf(userClinicPatientMappingSchema, { ...ref, _id: { $oid: 'x' } })).toEqual([]);
    expect(issuesOf(patientRefSchema, { ...ref, _id: 'x' })).toEqual([": Unrecognized key(s) in object: '_id'"]);
    expect(issuesOf(patientRefSchema, { ...ref, fullName: 'f'.repeat(289) })).toEqual([
      'fullName: Full name must not be more than max length for first, middle, last names combined',
    ]);
  });

  it('patient list queries keep unknown fields out without refusing them', () => {
    expect(listPatientQuerySchema.parse({ type: 'all', extra: 1 })).toEqual({ type: 'all' });
    expect(issuesOf(listPatientQuerySchema, { type: 'clinicPatients' })).toEqual([': Invalid input']);
  });

  it.each([
    ['male', true, []],
    ['female', true, []],
    ['other', false, ['Please select male or female at birth']],
    [undefined, false, ['Please select male or female at birth']],
  ])('sex %j', (sex, valid, messages) => {
    expect(isValidSex(sex)).toBe(valid);
    expect(messagesOf(sexSchema, sex)).toEqual(messages);
  });

  it('option lists keep the order the forms show', () => {
    expect(activityLevelSelectOptions.map((o) => o.value)).toEqual([
      'sedentary',
      'lightly-active',
      'moderately-active',
      'very-active',
    ]);
    expect(selectMissingOrgansOptions).toHaveLength(21);
    expect(selectMissingOrgansOptions[9]).toEqual({ label: 'Thymus Gland', value: 'thymus' });
    expect(selectMissingOrgansOptions[11]).toEqual({ label: 'Stomach', value: 'stomach' });
    expect(selectMissingOrgansOptions[20]).toEqual({ label: 'Heart', value: 'heart' });
    expect(selectAllergiesOptions).toHaveLength(20);
    expect(selectAllergiesOptions[0]).toEqual({ label: 'Dander (animals)', value: 'animals' });
    expect(selectAllergiesOptions[10]).toEqual({ label: 'Latex', value: 'latex' });
  });
});

describe('biometrics', () => {
  const base = { patient_id: ID_A, clinic_id: ID_B, addedAt: 10, measuredAt: 10 };
  const MISMATCH = 'biometric_value: Biometric value does not match the type';

  it.each([
    ['weight', { units: 'kg', value: 72.5 }, []],
    ['weight', { units: 'kg', value: 0 }, [MISMATCH]],
    ['weight', { units: 'st', value: 11 }, [MISMATCH]],
    ['height', { units: 'in', value: 70 }, []],
    ['height', { units: 'cm', value: -1 }, [MISMATCH]],
    ['sex', { value: 'female' }, []],
    ['gender', { value: 'non-binary' }, []],
    ['gender', { value: 'male', extra: true }, [MISMATCH]],
    ['dob', { dob_iso_string: '1990-05-01T00:00:00.000Z' }, []],
    ['dob', { dob_iso_string: '1990-05-01' }, []],
    ['dob', { dob_iso_string: '1990-02-30' }, [MISMATCH]],
    ['dob', { dob_iso_string: 'May 1 1990' }, [MISMATCH]],
    ['missing_organs', { missing_organs_list: ['appendix', 'adrenal_gland'] }, []],
    ['missing_organs', { missing_organs_list: ['wings'] }, [MISMATCH]],
    ['allergies', {}, []],
    ['allergies', { allergies_list: ['cats'] }, [MISMATCH]],
    ['allergies', { allergies_list: ['dust_mites'], noted_by: 'nurse' }, []],
    ['activity_level', { value: 'very-active' }, []],
    ['activity_level', { value: 'athletic' }, [MISMATCH]],
    ['heart_rate', { bpm: 0 }, []],
    ['heart_rate', { bpm: -3 }, [MISMATCH]],
    ['weight', '72', [MISMATCH]],
    ['weight', null, [MISMATCH]],
    ['allergies', ['dust_mites'], [MISMATCH]],
  ])('%s %j', (biometric_type, biometric_value, expected) => {
    expect(issuesOf(biometricSchema, { ...base, biometric_type, biometric_value })).toEqual(expected);
  });

  it.each([
    ['allergies', { allergies_list: ['dust_mites'], noted_by: 'nurse' }, { allergies_list: ['dust_mites'] }],
    ['missing_organs', { missing_organs_list: ['appendix'], surgeon: 'Dr. X' }, { missing_organs_list: ['appendix'] }],
  ])('a %s value keeps only the fields its form knows', (biometric_type, biometric_value, kept) => {
    const parsed = biometricSchema.parse({ ...base, biometric_type, biometric_value }) as { biometric_value: unknown };
    expect(parsed.biometric_value).toEqual(kept);
  });

  it('an unknown type fails at the type and goes no further', () => {
    expect(
      issuesOf(biometricSchema, { ...base, biometric_type: 'blood_type', biometric_value: 'A+' }),
    ).toEqual(['biometric_type: Invalid input']);
  });

  it('a missing value is "Required", not a mismatch', () => {
    expect(issuesOf(biometricSchema, { ...base, biometric_type: 'weight' })).toEqual([
      'biometric_value: Required',
    ]);
  });

  it('the value check still runs when only a bound failed elsewhere', () => {
    expect(
      issuesOf(biometricSchema, {
        ...base,
        addedAt: -1,
        biometric_type: 'weight',
        biometric_value: { units: 'kg', value: 0 },
      }),
    ).toEqual(['addedAt: Number must be greater than or equal to 0', MISMATCH]);
  });
});

describe('dates of birth', () => {
  it.each([
    ['2000-02-29', true],
    ['1900-02-29', false],
    ['2023-04-31', false],
    ['2023-13-01', false],
    ['2023-00-10', false],
    ['1990-05-01T00:00:00.000Z', true],
    ['1990-05-01T23:59:59Z', true],
    ['1990-05-01T24:00:00Z', false],
    ['1990-05-01T08:30+02:00', true],
    ['1990-05-01T08:30+25:00', false],
    ['1990-5-1', false],
    ['01/05/1990', false],
    ['1990-05-01 ', false],
    ['', false],
  ])('%j', (text, expected) => {
    expect(isIsoDateText(text)).toBe(expected);
  });
});

describe('patient creation', () => {
  const patient = {
    firstName: 'Ann',
    lastName: 'Lee',
    email: 'ann@example.org',
    dob: '1990-05-01T00:00:00.000Z',
    has_electrical_implants: false,
    weight: '72',
    weight_units: 'kg',
    height: '170',
    height_units: 'cm',
    activity_level: 'lightly-active',
    sex: 'female',
    gender: 'female',
    clinic_id: ID_A,
    clinician_id: ID_B,
  };

  it.each([
    [{}, []],
    [{ weight: '72kg' }, []],
    [{ weight: 'heavy' }, ['weight: Weight must be a number']],
    [{ weight: '0' }, ['weight: Weight must be a number']],
    [{ weight: 'Infinity' }, ['weight: Weight must be a number']],
    [{ height: '-170' }, ['height: Height must be a number']],
    [{ weight_units: 'st' }, ["weight_units: Units must be 'kg' or 'lbs'"]],
    [{ height_units: 'ft' }, ["height_units: Units must be 'cm' or 'in'"]],
    [{ clinician_id: 'auth0|65f0c0ffee' }, []],
    [{ clinician_id: 'google-oauth2|1234' }, ['clinician_id: Invalid uuid']],
    [{ clinician_id: 42 }, ['clinician_id: Invalid input']],
    [{ clinician_id: `auth0|${'x'.repeat(251)}` }, ['clinician_id: Invalid uuid']],
    [{ dob: new Date(Date.UTC(1990, 4, 1)) }, []],
    [{ dob: '1990-02-30' }, ['dob: Invalid input']],
    [{ has_allergies: ['peanuts'], has_missing_organs: ['appendix'] }, []],
    [{ has_allergies: ['cats'] }, ['has_allergies.0: Invalid allergy type']],
    [{ has_missing_organs: ['wings'] }, ['has_missing_organs.0: Invalid missing organ type']],
    [{ email: 'ann' }, ['email: Invalid email']],
    [{ activity_level: 'athletic' }, ['activity_level: Invalid input']],
    [{ activity_level: undefined }, ['activity_level: Required']],
    [{ gender: 'robot' }, ['gender: Please select which gender best applies to you']],
    [{ firstName: 'f'.repeat(96), middleName: 'm'.repeat(96), lastName: 'l'.repeat(96) }, []],
    [
      { firstName: 'f'.repeat(97), middleName: 'm'.repeat(97), lastName: 'l'.repeat(150) },
      [
        'firstName: Please enter a first name under 96 characters long',
        'middleName: Please enter middle name(s) under 96 characters long',
        'lastName: Please enter a last name under 96 characters long',
      ],
    ],
    [{ firstName: '   ', lastName: '\t ' }, ['firstName: First name must not be blank', 'lastName: Last name must not be blank']],
    [{ firstName: '' }, ['firstName: First name must not be blank']],
  ])('%j', (change, expected) => {
    expect(issuesOf(createPatientOptionsSchema, { ...patient, ...change })).toEqual(expected);
  });

  it('keeps the weight text as entered and drops unknown fields', () => {
    const parsed = createPatientOptionsSchema.parse({ ...patient, weight: '72kg', phone: '1' });
    expect(parsed.weight).toBe('72kg');
    expect(parsed).not.toHaveProperty('phone');
  });
});

describe('new clinician users', () => {
  const user = { email: 'doc@example.org', firstName: 'D', lastName: 'O', auth0: 'auth0|1234567890' };
  it.each([
    [{}, []],
    [{ auth0: 'auth0|123456789' }, ['auth0: String must contain at least 16 character(s)']],
    [{ auth0: 'google|1234567890' }, ['auth0: Auth0 user ID should start with auth0|']],
    [{ firstName: '' }, ['firstName: String must contain at least 1 character(s)']],
    [{ firstName: ' ', lastName: '   ' }, ['firstName: First name must not be blank', 'lastName: Last name must not be blank']],
    [{ lastName: 'l'.repeat(97) }, ['lastName: Please enter a last name under 96 characters long']],
    [{ email: 'doc' }, ['email: Invalid email']],
    [{ role: 'admin' }, [": Unrecognized key(s) in object: 'role'"]],
  ])('%j', (change, expected) => {
    expect(issuesOf(newClinicianUserSchema, { ...user, ...change })).toEqual(expected);
  });
});
