import { describe, expect, it } from 'vitest';
import { nextSelection, selectPreviewText, type SelectOptionDef } from './select-logic';

const nine: SelectOptionDef[] = Array.from({ length: 9 }, (_, i) => ({ label: `Option ${i + 1}`, value: `v${i + 1}` }));

describe('select preview text', () => {
  it.each([
    ['constant text wins', { selection: ['v1'], multiple: true, constantPreviewText: 'Fixed' }, 'Fixed'],
    ['three chosen show labels in option order', { selection: ['v3', 'v1', 'v2'], multiple: true }, 'Option 1, Option 2, Option 3'],
    ['four chosen show a count', { selection: ['v1', 'v2', 'v3', 'v4'], multiple: true }, '4/9 options selected'],
    ['empty multiple shows the placeholder', { selection: [], multiple: true, placeholder: 'Pick some' }, 'Pick some'],
    ['empty multiple without placeholder', { selection: undefined, multiple: true }, 'Select multiple options'],
    ['single shows the chosen label', { selection: 'v2', multiple: false }, 'Option 2'],
    ['single without a match', { selection: 'nope', multiple: false }, 'Select an option'],
  ])('%s', (_name, input, expected) => {
    expect(selectPreviewText({ options: nine, ...input })).toBe(expected);
  });

  it('calls a placeholder function with the options, selection and mode', () => {
    const text = selectPreviewText({
      options: nine,
      selection: [],
      multiple: true,
      placeholder: (options, selection, multiple) => `${options.length}:${JSON.stringify(selection)}:${multiple}`,
    });
    expect(text).toBe('9:[]:true');
  });
});

describe('select choosing', () => {
  it.each([
    ['multiple appends', ['a'], 'b', true, ['a', 'b']],
    ['multiple removes a chosen value', ['a', 'b'], 'a', true, ['b']],
    ['multiple starts a list from nothing', undefined, 'a', true, ['a']],
    ['multiple starts a list from a single value', 'x', 'a', true, ['a']],
    ['single replaces', 'a', 'b', false, 'b'],
    ['single clears when chosen again', 'a', 'a', false, undefined],
  ] as const)('%s', (_name, selection, value, multiple, expected) => {
    expect(nextSelection(selection as never, value, multiple)).toEqual(expected);
  });
});
