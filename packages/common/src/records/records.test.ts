import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createAssessmentFormSchema,
  ownershipSchema,
  paginationOptionsSchema,
  queryScanTagsSchema,
  queryUploadedScansSchema,
  scanSessionAssessmentSchema,
  scanTagNameSchema,
  scanTagRefSchema,
  scanTagSchema,
  uploadedScanSchema,
  uploadScanInputSchema,
  hexColorSchema,
} from '../index';
import { processedResultSchema } from './results';
import { ID_A, ID_B, ID_C, issuesOf, makeScan, messagesOf } from '../test/fixtures';
import { z } from 'zod';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('standard messages', () => {
  // These are the texts users read; a change of validator version would alter them.
  const record = z
    .object({
      id: z.string().uuid(),
      email: z.string().email(),
      count: z.number().int(),
      name: z.string().min(3),
    })
    .strict();
  const valid = { id: ID_A, email: 'ann@example.org', count: 1, name: 'Ann' };

  it.each([
    ['missing field', { ...valid, id: undefined }, ['id: Required']],
    ['not a uuid', { ...valid, id: 'abc' }, ['id: Invalid uuid']],
    ['not an e-mail', { ...valid, email: 'ann' }, ['email: Invalid email']],
    ['wrong type', { ...valid, count: '1' }, ['count: Expected number, received string']],
    ['float for integer', { ...valid, count: 1.5 }, ['count: Expected integer, received float']],
    ['too short', { ...valid, name: 'An' }, ['name: String must contain at least 3 character(s)']],
    ['unknown key', { ...valid, x: 1 }, [": Unrecognized key(s) in object: 'x'"]],
    ['two unknown keys', { ...valid, x: 1, y: 2 }, [": Unrecognized key(s) in object: 'x', 'y'"]],
    [
      'every failure in field order, unknown keys last',
      { x: 1, name: 'A', email: 'no', count: 2.5, id: 'no' },
      [
        'id: Invalid uuid',
        'email: Invalid email',
        'count: Expected integer, received float',
        'name: String must contain at least 3 character(s)',
        ": Unrecognized key(s) in object: 'x'",
      ],
    ],
  ])('%s', (_, input, expected) => {
    expect(issuesOf(record, input)).toEqual(expected);
  });

  it('a choice of record forms that all fail hard reads "Invalid input"', () => {
    expect(issuesOf(ownershipSchema, { global: false })).toEqual([': Invalid input']);
    expect(issuesOf(ownershipSchema, 'global')).toEqual([': Invalid input']);
  });

  it.each([
    ['#fff', []],
    ['#A0b1C2d3', []],
    ['#ff', ['Please pass a valid hexadecimal color string']],
    ['fff', ['Please pass a valid hexadecimal color string']],
    ['#ggg', ['Please pass a valid hexadecimal color string']],
  ])('hex colour %j', (color, expected) => {
    expect(messagesOf(hexColorSchema, color)).toEqual(expected);
  });
});

describe('pagination', () => {
  it.each([
    [{ page_index: 0, page_size: 512 }, []],
    [{ page_index: 3, page_size: 1 }, []],
    [{ page_index: 0, page_size: 513 }, ['page_size: Number must be less than or equal to 512']],
    [{ page_index: 0, page_size: 0 }, ['page_size: Number must be greater than 0']],
    [{ page_index: 1.5, page_size: 10 }, ['page_index: Expected integer, received float']],
    [{ page_index: -1, page_size: 10 }, ['page_index: Number must be greater than or equal to 0']],
    [{ page_index: 2 ** 31 - 1, page_size: 512 }, []],
    [{ page_index: 1e300, page_size: 10 }, ['page_index: Number must be less than or equal to 2147483647']],
    [{ page_index: 2 ** 31, page_size: 10 }, ['page_index: Number must be less than or equal to 2147483647']],
    [{ page_size: 10 }, ['page_index: Required']],
  ])('%j', (input, expected) => {
    expect(issuesOf(paginationOptionsSchema, input)).toEqual(expected);
  });
});

describe('ownership', () => {
  it.each([
    [{ global: true }, []],
    [{ clinic_id: ID_A }, []],
    [{ global: false }, [': Invalid input']],
    [{ global: true, clinic_id: ID_A }, [": Unrecognized key(s) in object: 'clinic_id'"]],
    [{ clinic_id: 'clinic-1' }, ['clinic_id: Invalid uuid']],
  ])('%j', (input, expected) => {
    expect(issuesOf(ownershipSchema, input)).toEqual(expected);
  });
});

describe('uploaded scans', () => {
  const upload = { data: makeScan(), patient_id: ID_A, scan_id: ID_B, uploaded_at: 5, user_id: ID_C };

  it('an upload drops an unknown field, a stored scan refuses it', () => {
    const parsed = uploadScanInputSchema.parse({ ...upload, note: 'x' });
    expect(parsed).not.toHaveProperty('note');
    expect(issuesOf(uploadedScanSchema, { ...upload, note: 'x' })).toEqual([
      ": Unrecognized key(s) in object: 'note'",
    ]);
  });

  it('a stored scan needs its id, upload time and uploader', () => {
    expect(issuesOf(uploadedScanSchema, { data: makeScan(), patient_id: ID_A })).toEqual([
      'uploaded_at: Required',
      'user_id: Required',
      'scan_id: Required',
    ]);
  });

  it('the scan inside is checked with its record-level checks', () => {
    const data = makeScan();
    data.measurement_settings.num_front_leads = 6;
    expect(issuesOf(uploadScanInputSchema, { data, patient_id: ID_A })).toEqual([
      'data: Data matrix dimensions do not match measurement settings',
    ]);
  });
});

describe('scan queries', () => {
  const page = { page_index: 0, page_size: 20 };
  it.each([
    [{ type: 'patient', patient_id: ID_A, clinic_id: ID_B, pagination: page }, []],
    // A missing field is a hard failure, so no form is close enough to report.
    [{ type: 'patient', patient_id: ID_A }, [': Invalid input']],
    [{ type: 'clinic', clinic_id: ID_A }, []],
    [{ type: 'exact', scan_id: ID_A }, []],
    [{ type: 'exact', scan_id: ID_A, pagination: page }, [": Unrecognized key(s) in object: 'pagination'"]],
    [{ type: 'session', session_id: ID_A, pagination: page }, []],
    [{ type: 'all' }, []],
    [{ type: 'all', pagination: { page_index: 0, page_size: 600 } }, ['pagination.page_size: Number must be less than or equal to 512']],
    [{ type: 'everything' }, [': Invalid input']],
    [{ scan_id: ID_A }, [': Invalid input']],
  ])('%j', (input, expected) => {
    expect(issuesOf(queryUploadedScansSchema, input)).toEqual(expected);
  });
});

describe('tags and titles', () => {
  const CHARACTER_MESSAGE =
    'Tag name must only contain alphanumeric characters, spaces, underscores, and hyphens';
  it.each([
    ['a'.repeat(64), []],
    ['a'.repeat(65), ['Tag name must be less than 64 characters']],
    ['Left side-2_b', []],
    ['before/after', [CHARACTER_MESSAGE]],
    ['', [CHARACTER_MESSAGE]],
    ['é', [CHARACTER_MESSAGE]],
  ])('tag name %j', (name, expected) => {
    expect(messagesOf(scanTagNameSchema, name)).toEqual(expected);
  });

  it.each([
    [{ name: 'Baseline', description: 'd'.repeat(128), color: '#0a0' }, []],
    [{ name: 'Baseline', description: 'd'.repeat(129) }, ['description: Tag description must be less than 128 characters']],
    [{ name: 'Baseline', color: 'red' }, ['color: Please pass a valid hexadecimal color string']],
  ])('tag %#', (tag, expected) => {
    expect(issuesOf(scanTagSchema, tag)).toEqual(expected);
  });

  const assessment = {
    assessment_id: ID_A,
    title: 'Follow up',
    objective: 'See progress',
    ownership: { clinic_id: ID_B },
  };
  const TITLE_CHARACTERS =
    'Assessment title must only contain alphanumeric characters, spaces, underscores, and hyphens';

  it.each([
    [{}, []],
    [{ title: 't'.repeat(64) }, []],
    [{ title: 't'.repeat(65) }, ['title: Assessment title must be less than 64 characters']],
    [{ title: 'a/' }, ['title: Assessment title must be at least 3 characters long', `title: ${TITLE_CHARACTERS}`]],
    [{ objective: 'ab' }, ['objective: Assessment objective statement must be at least 3 characters long']],
    [{ objective: 'o'.repeat(257) }, ['objective: Assessment objective statement must be less than 256 characters']],
    [{ description: 'd'.repeat(1024) }, []],
    [{ description: 'd'.repeat(1025) }, ['description: Assessment description must be less than 1024 characters']],
    [{ tags: [{ name: 'Baseline' }, { name: 'Baseline' }] }, ['tags: Invalid input']],
    [
      { tags: Array.from({ length: 33 }, (_, i) => ({ name: `Tag ${i}` })) },
      ['tags: Cannot have more than 32 tags within an assessment'],
    ],
    [{ tags: Array.from({ length: 32 }, (_, i) => ({ name: `Tag ${i}` })) }, []],
    [{ creator: ID_C }, []],
    [{ ownership: { global: true } }, []],
  ])('assessment with %j', (change, expected) => {
    expect(issuesOf(scanSessionAssessmentSchema, { ...assessment, ...change })).toEqual(expected);
  });

  it('the creation form has no id and no creator', () => {
    const { assessment_id, ...form } = assessment;
    expect(assessment_id).toBe(ID_A);
    expect(issuesOf(createAssessmentFormSchema, form)).toEqual([]);
    expect(issuesOf(createAssessmentFormSchema, { ...form, creator: ID_C })).toEqual([
      ": Unrecognized key(s) in object: 'creator'",
    ]);
  });

  it.each([
    [{ session_id: ID_A }, []],
    [{ global: true }, []],
    [{ global: false }, ['global: Invalid input']],
    // Both forms fail only on an unknown key; the first form's failure is reported.
    [{ global: true, session_id: ID_A }, [": Unrecognized key(s) in object: 'global'"]],
    [{}, [': Invalid input']],
  ])('tag query %j', (input, expected) => {
    expect(issuesOf(queryScanTagsSchema, input)).toEqual(expected);
  });

  it('a tag reference needs all nine fields', () => {
    const ref = {
      scan_tag_ref_id: ID_A,
      assessment_id: ID_B,
      tag_name: 'Baseline',
      scan_id: ID_C,
      session_id: ID_A,
      user_id: ID_B,
      clinic_id: ID_C,
      tag_time: 10,
      uploaded_at: 11,
    };
    expect(issuesOf(scanTagRefSchema, ref)).toEqual([]);
    expect(issuesOf(scanTagRefSchema, { ...ref, tag_time: undefined })).toEqual(['tag_time: Required']);
  });
});

describe('processed results', () => {
  it('needs a value of any kind and a known result type', () => {
    const result = {
      result_id: ID_A,
      processed_time: 1,
      scan_id: ID_B,
      result_type_id: 'BIOELECTRIC_AGE_PREDICTION',
      value: null,
    };
    expect(issuesOf(processedResultSchema, result)).toEqual([]);
    expect(issuesOf(processedResultSchema, { ...result, value: undefined })).toEqual(['value: Required']);
    expect(issuesOf(processedResultSchema, { ...result, result_type_id: 'AGE' })).toEqual([
      'result_type_id: Invalid input',
    ]);
  });
});
