import { describe, expect, it } from 'vitest';
import type { z } from 'zod';
import {
  addressSchema,
  clinicNameSchema,
  createAssessmentFormSchema,
  scanTagSchema,
  createPatientOptionsSchema,
  displayFullName,
  findIllFormedText,
  firstCharacter,
  hasVisibleCharacter,
  measureTree,
  middleNameSchema,
  mosaicLayoutSchema,
  newClinicianUserSchema,
  newClinicNameSchema,
  scanTagNameSchema,
  sessionNotesSchema,
  uploadedScanSessionProfileSchema,
  zoneNameSchema,
} from '../index';

const messagesOf = (schema: z.ZodTypeAny, value: unknown) => {
  const result = schema.safeParse(value);
  return result.success ? [] : result.error.issues.map((issue) => issue.message);
};

describe('the name rule', () => {
  it.each([
    ['Ann', true],
    ['Zoë', true],
    ['李', true],
    ['😀', true],
    ["O'Neil", true],
    ['7', true],
    ['', false],
    ['   ', false],
    ['\t\n\r', false],
    ['\u00a0\u2003\u3000', false],
    ['\u200b\u200c\u200d\u2060\ufeff', false],
    ['\u3164\u115f\u1160\uffa0', false],
    ['\u2800\u2800', false],
    ['\u200e\u200f\u202a\u202e\u2066', false],
    ['\u00ad\u00ad', false],
    ['\u0301\u0308', false],
    ['\u0000\u0007\u007f\u0085', false],
  ])('%j shows a character: %s', (text, visible) => {
    expect(hasVisibleCharacter(text)).toBe(visible);
  });

  it.each<[string, z.ZodTypeAny, unknown, string[]]>([
    ['a clinic of zero-width spaces', newClinicNameSchema, '\u200b\u200b\u200b', ['Clinic name must not be blank']],
    ['a clinic with a NUL', newClinicNameSchema, 'Clinic\u0000', ['Clinic name must not hold control characters']],
    ['a clinic with a line feed', newClinicNameSchema, 'North\nClinic', ['Clinic name must not hold control characters']],
    ['a clinic of tabs and spaces', newClinicNameSchema, ' \t \t ', ['Clinic name must not be blank']],
    ['a middle name left empty', middleNameSchema, '', []],
    ['a middle name of a Hangul filler', middleNameSchema, '\u3164', ['Middle name must not be blank']],
    ['a user of braille blanks', newClinicianUserSchema.shape.firstName, '\u2800\u2800', ['First name must not be blank']],
    ['a user with no name', newClinicianUserSchema.shape.lastName, '', ['String must contain at least 1 character(s)']],
    ['a tag of spaces', scanTagNameSchema, '   ', ['Tag name must not be blank']],
    ['an empty tag', scanTagNameSchema, '', ['Tag name must only contain alphanumeric characters, spaces, underscores, and hyphens']],
    ['a zone of spaces', zoneNameSchema, '  ', ['Zone name must not be blank']],
    ['a name with a lone surrogate', middleNameSchema, 'A\ud800', ['Text must be valid Unicode (it holds a broken character)']],
  ])('%s', (_, schema, value, messages) => {
    expect(messagesOf(schema, value)).toEqual(messages);
  });

  it('leaves a stored clinic to the rules it was made under', () => {
    expect(messagesOf(clinicNameSchema, '\u200b\u200b\u200b')).toEqual([]);
  });

  it('counts a patient whose names show nothing as unnamed, at every name', () => {
    const patient = createPatientOptionsSchema.safeParse({ firstName: '\u200b', lastName: '\u00ad\u00ad', middleName: '\u200e', email: 'a@b.test' });
    const messages = patient.success ? [] : patient.error.issues.map((issue) => `${issue.path.join('.')}: ${issue.message}`);
    expect(messages).toEqual(expect.arrayContaining(['firstName: First name must not be blank', 'middleName: Middle name must not be blank', 'lastName: Last name must not be blank']));
  });
});

describe('initials by character', () => {
  it.each([
    ['Marie', 'M'],
    ['😀nn', '😀'],
    ['👍🏽x', '👍🏽'],
    ['👩‍⚕️ Doc', '👩‍⚕️'],
    ['e\u0301mile', 'e\u0301'],
    ['𝒜da', '𝒜'],
    ['', ''],
  ])('the first character of %j is %j', (text, first) => {
    expect(firstCharacter(text)).toBe(first);
  });

  it('gives a full name whose initial is a whole character', () => {
    expect(displayFullName({ firstName: 'Ann', middleName: '\ud83d\ude00nn', lastName: 'Lee' })).toBe('Ann 😀. Lee');
  });
});

describe('text as written', () => {
  it.each([
    ['a lone high surrogate', 'a\ud800b', 'a\ud800b'],
    ['a lone low surrogate', '\udc00', '\udc00'],
    ['a pair written backwards', '\ude00\ud83d', '\ude00\ud83d'],
    ['a key', { ['k\ud800']: 1 }, 'k\ud800'],
    ['a text deep in lists', [[[{ notes: ['ok', '\udfff'] }]]], '\udfff'],
    ['whole pairs', { notes: '😀 é ✓', list: ['𝒜'] }, undefined],
  ])('%s: the broken text found is %j', (_, value, found) => {
    expect(findIllFormedText(value)).toBe(found);
  });

  it.each<[string, z.ZodTypeAny, unknown, string]>([
    ['a city', addressSchema, { city: 'Lake\ud800', country: 'NZ', postalCode: '1010', streetAddress: '1 Main St', stateProvince: 'AK' }, 'city'],
    ["an assessment's objective", createAssessmentFormSchema, { title: 'Check', objective: 'Look \udc00', ownership: { global: true } }, 'objective'],
    ["an assessment's description", createAssessmentFormSchema, { title: 'Check', objective: 'Look', description: '\ud83d', ownership: { global: true } }, 'description'],
    ["a tag's description", scanTagSchema, { name: 'Rest', description: 'at \udfff rest' }, 'description'],
  ])('%s with a lone surrogate is refused at its field', (_, schema, value, field) => {
    const result = schema.safeParse(value);
    expect(result.success ? [] : result.error.issues.map((issue) => `${issue.path.join('.')}: ${issue.message}`)).toEqual([
      `${field}: Text must be valid Unicode (it holds a broken character)`,
    ]);
  });

  it('walks a value nested a hundred thousand deep without running out of stack', () => {
    let deep: unknown = '\ud800';
    for (let level = 0; level < 100_000; level++) deep = [deep];
    expect(findIllFormedText(deep)).toBe('\ud800');
  });

  it('holds notes to the form\'s 1,024 characters', () => {
    expect(messagesOf(sessionNotesSchema, 'n'.repeat(1024))).toEqual([]);
    expect(messagesOf(sessionNotesSchema, 'n'.repeat(1025))).toEqual(['Notes must be at most 1024 characters long']);
  });
});

describe('workspace layouts bounded before they are parsed', () => {
  const tile = (k: number) => `73000000-0000-4000-8000-${String(k).padStart(12, '0')}`;
  /** A chain of splits over `count` tiles, built without recursion. */
  function chain(count: number): unknown {
    let layout: unknown = tile(0);
    for (let k = 1; k < count; k++) layout = { direction: 'row', splitPercentage: 50, first: layout, second: tile(k) };
    return layout;
  }
  /** A balanced layout of 2^levels tiles. */
  function balanced(levels: number, next = { k: 0 }): unknown {
    if (levels === 0) return tile(next.k++);
    return { direction: 'column', splitPercentage: 50, first: balanced(levels - 1, next), second: balanced(levels - 1, next) };
  }

  it.each([
    ['32 tiles in a chain', chain(32), []],
    ['32 tiles balanced', balanced(5), []],
    ['33 tiles in a chain', chain(33), ["A tab's layout may nest at most 31 splits deep"]],
    ['64 tiles balanced', balanced(6), ['A tab may hold at most 32 tiles']],
    ['a chain 100,000 deep', chain(100_000), ["A tab's layout may nest at most 31 splits deep"]],
  ])('%s', (_, layout, messages) => {
    expect(messagesOf(mosaicLayoutSchema, layout)).toEqual(messages);
  });

  it('refuses a stored profile of such a layout the same way, as the session loader reads it', () => {
    const profile = {
      profile_id: tile(90),
      tabs: [{ tab_name: 'Deep', tab_id: tile(91), layout: { tiles: [{ tile_id: tile(0), component_id: 'SELECT_COMPONENT', component_options: {} }], mosaic_layout: chain(2_000) } }],
      ownership: { global: true },
      created_at: 1,
      updated_at: 1,
    };
    expect(messagesOf(uploadedScanSessionProfileSchema, profile)).toEqual(["A tab's layout may nest at most 31 splits deep"]);
  });

  it('stops measuring once a bound is passed', () => {
    expect(measureTree(chain(100_000), ['first', 'second'], { depth: 31 })).toEqual({ depth: 32, innerNodes: 32 });
    expect(measureTree(balanced(10), ['first', 'second'], { innerNodes: 10 }).innerNodes).toBe(11);
    expect(measureTree(balanced(3), ['first', 'second'])).toEqual({ depth: 3, innerNodes: 7 });
  });
});
