import {
  dynamicZoneDefinitionSchema,
  HARDCODED_ZONES_GROUPS,
  zoneEquationSchema,
  zonesGroupDefinitionSchema,
  type IZoneEquation,
  type IZoneVariable,
  type ZonesGroupDefinition,
} from '@quorvane/common';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getVariableMenuTriggerLabel } from './ZoneEquationVariableRenderer/variableLabel';
import { buildZoneVariable, selectZoneVariableTypeFormSchema } from './zoneVariableForm';
import {
  canSaveZonesGroup,
  createTemplateZoneDefinition,
  initZonesEditorReducer,
  zonesEditorReducer,
  type ZonesEditorContextStateType,
  type ZonesEditorReducerAction,
} from './zonesEditorState';

const CLINIC = { clinic_id: '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10' };
const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function reduce(state: ZonesEditorContextStateType, ...actions: ZonesEditorReducerAction[]): ZonesEditorContextStateType {
  return actions.reduce(zonesEditorReducer, state);
}

const fresh = () => initZonesEditorReducer({ ownership: CLINIC });
const zoneNames = (state: ZonesEditorContextStateType) => state.zones_state.zone_definitions.map((zone) => zone.zone_name);

/** The equation as its boxes and operators read on screen, brackets for nested blocks. */
function rendered(node: IZoneEquation, depth = 0): string {
  if ('operator' in node) {
    const inner = `${rendered(node.left, depth + 1)} ${node.operator} ${rendered(node.right, depth + 1)}`;
    return depth > 0 ? `(${inner})` : inner;
  }
  return getVariableMenuTriggerLabel(node);
}

describe('opening the editor', () => {
  it('starts a new group empty, with a new id and the given ownership', () => {
    const state = fresh();
    expect(state.zones_state).toMatchObject({ ownership: CLINIC, zones_group_name: '', zone_definitions: [] });
    expect(state.zones_state.zones_group_id).toMatch(/^[0-9a-f-]{36}$/);
    expect(state.editor_state).toEqual({ disabled: false });
    expect(fresh().zones_state.zones_group_id).not.toBe(state.zones_state.zones_group_id);
  });

  it('refuses to open without an ownership', () => {
    expect(() => initZonesEditorReducer({ ownership: undefined })).toThrow(
      "'ownership' is a required property to initialize the zones editor",
    );
  });
});

describe('zone rows', () => {
  it('names and colours template zones by position: F1/B1 in #111630 first, My Zone 8 in black eighth', () => {
    let state = fresh();
    for (let n = 0; n < 8; n++) state = zonesEditorReducer(state, { type: 'add_zone' });
    const zones = state.zones_state.zone_definitions;
    expect(zones.map((zone) => [zone.zone_name, zone.color])).toEqual([
      ['F1/B1', '#111630'], ['F2/B2', '#e65223'], ['F3/B3', '#6edc51'], ['F4/B4', '#77baed'],
      ['F5/B5', '#388a8b'], ['F6/B6', '#6a3177'], ['F7/B7', '#f8cd25'], ['My Zone 8', '#000000'],
    ]);
    expect(zones[0].zone_equation).toMatchObject({ type: 'pair_mean', front_index: 0, back_index: 0 });
    expect(zones[7].zone_equation).toMatchObject({ type: 'scalar', value: 10 });
    expect(new Set(zones.map((zone) => zone.zone_id)).size).toBe(8);
    for (const zone of zones) expect(dynamicZoneDefinitionSchema.safeParse(zone).success).toBe(true);
  });

  it('removes by position, keeps order, and names the next zone by the new count', () => {
    let state = reduce(fresh(), { type: 'add_zone' }, { type: 'add_zone' }, { type: 'add_zone' });
    state = zonesEditorReducer(state, { type: 'remove_zone', zone_index: 1 });
    expect(zoneNames(state)).toEqual(['F1/B1', 'F3/B3']);
    state = zonesEditorReducer(state, { type: 'add_zone' });
    expect(zoneNames(state)).toEqual(['F1/B1', 'F3/B3', 'F3/B3']);
    state = reduce(state, { type: 'remove_zone', zone_index: 9 });
    expect(zoneNames(state)).toHaveLength(3);
    const only = reduce(fresh(), { type: 'add_zone' }, { type: 'remove_zone', zone_index: 0 });
    expect(only.zones_state.zone_definitions).toEqual([]);
  });

  it('gives up drawing a zone id after ten collisions', () => {
    const existing = [createTemplateZoneDefinition([], () => id(1))];
    expect(() => createTemplateZoneDefinition(existing, () => id(1))).toThrow('Failed to generate a unique UUID for zone definition');
  });

  it.each([
    { case: 'a valid group name', action: { type: 'set_zones_group_name', zones_group_name: "Dr O'Neil/Gut-1" }, name: "Dr O'Neil/Gut-1" },
    { case: 'an emptied group name', action: { type: 'set_zones_group_name', zones_group_name: '' }, name: 'Kept' },
    { case: 'a full stop in the name', action: { type: 'set_zones_group_name', zones_group_name: 'Gut.1' }, name: 'Kept' },
    { case: 'a name of 129 characters', action: { type: 'set_zones_group_name', zones_group_name: 'x'.repeat(129) }, name: 'Kept' },
  ])('keeps the last valid name on $case', ({ action, name }) => {
    const state = reduce(fresh(), { type: 'set_zones_group_name', zones_group_name: 'Kept' }, action as ZonesEditorReducerAction);
    expect(state.zones_state.zones_group_name).toBe(name);
  });

  it('sets a zone\'s name and colour, and refuses a position outside the list', () => {
    let state = reduce(fresh(), { type: 'add_zone' });
    state = reduce(state, { type: 'set_zone_name', zone_name: 'Liver', zone_index: 0 }, { type: 'set_zone_color', zone_color: '#abcdef', zone_index: 0 });
    expect(state.zones_state.zone_definitions[0]).toMatchObject({ zone_name: 'Liver', color: '#abcdef' });
    const before = state.zones_state.zone_definitions;
    state = reduce(state, { type: 'set_zone_name', zone_name: 'Nope', zone_index: 1 });
    expect(state.zones_state.zone_definitions).toEqual(before);
    expect(console.error).toHaveBeenCalledWith('Failed to apply mutation to zones editor state', new Error('Bad zone index to update name for: 1'));
  });

  it('leaves built-in zones out of a loaded group', () => {
    const loaded = { ...HARDCODED_ZONES_GROUPS[0], ownership: CLINIC } as ZonesGroupDefinition;
    const state = zonesEditorReducer(initZonesEditorReducer({ ownership: CLINIC, existing_zones_group_data: loaded }), { type: 'add_zone' });
    expect(zoneNames(state)).toEqual(['F1/B1']);
  });
});

describe('equation edits', () => {
  const pairMean = (n: number, front: number, back: number): IZoneVariable => ({ type: 'pair_mean', id: id(n), front_index: front, back_index: back });
  const scalar = (n: number, value: number): IZoneVariable => ({ type: 'scalar', id: id(n), value });

  /** A group with one zone whose equation is the pair mean of F1/B1 with the id 1. */
  function oneZone(): ZonesEditorContextStateType {
    const state = reduce(fresh(), { type: 'add_zone' });
    const zone = { ...state.zones_state.zone_definitions[0], zone_equation: pairMean(1, 0, 0) };
    return { ...state, zones_state: { ...state.zones_state, zone_definitions: [zone] } };
  }
  const variable = (type: string, variable_id: string, new_variable: IZoneVariable) =>
    ({ type, zone_index: 0, variable_id, new_variable }) as ZonesEditorReducerAction;
  const remove = (variable_id: string) => ({ type: 'remove_variable', zone_index: 0, variable_id }) as ZonesEditorReducerAction;

  it.each([
    { case: 'add a scalar', edits: [variable('+_variable', id(1), scalar(2, 10))], shows: 'Mean of F1/B1 + 10' },
    {
      case: 'multiply the added scalar',
      edits: [variable('+_variable', id(1), scalar(2, 10)), variable('*_variable', id(2), scalar(3, 2))],
      shows: 'Mean of F1/B1 + (10 * 2)',
    },
    {
      case: 'delete the added scalar',
      edits: [variable('+_variable', id(1), scalar(2, 10)), remove(id(2))],
      shows: 'Mean of F1/B1',
    },
    {
      case: 'delete inside a nested block',
      edits: [variable('+_variable', id(1), scalar(2, 10)), variable('*_variable', id(2), scalar(3, 2)), remove(id(2))],
      shows: 'Mean of F1/B1 + 2',
    },
    { case: 'replace the root', edits: [variable('replace_variable', id(1), scalar(2, 2.5))], shows: '2.5' },
    {
      case: 'subtract a pair sample and divide by a front mean',
      edits: [
        variable('-_variable', id(1), { type: 'pair_sample', id: id(2), front_index: 1, back_index: 2, sample_index: 0 }),
        variable('/_variable', id(2), { type: 'front_electrodes_mean', id: id(3), front_index: 6 }),
      ],
      shows: 'Mean of F1/B1 - (F2/B3/#1 / F7 Mean)',
    },
    { case: 'divide by the scalar 0', edits: [variable('/_variable', id(1), scalar(2, 0))], shows: 'Mean of F1/B1' },
    { case: 'delete the root', edits: [remove(id(1))], shows: 'Mean of F1/B1' },
    { case: 'edit an unknown variable', edits: [variable('+_variable', id(9), scalar(2, 1))], shows: 'Mean of F1/B1' },
    { case: 'edit a zone that is not there', edits: [{ ...variable('+_variable', id(1), scalar(2, 1)), zone_index: 3 } as ZonesEditorReducerAction], shows: 'Mean of F1/B1' },
    { case: 'add an endless scalar', edits: [variable('+_variable', id(1), scalar(2, Infinity))], shows: 'Mean of F1/B1' },
    {
      case: 'replace a divisor by the scalar 0',
      edits: [variable('/_variable', id(1), scalar(2, 10)), variable('replace_variable', id(2), scalar(3, 0))],
      shows: 'Mean of F1/B1 / 10',
    },
    {
      case: 'delete the side that kept a divisor from zero',
      edits: [variable('/_variable', id(1), scalar(2, 10)), variable('+_variable', id(2), scalar(3, 0)), remove(id(2))],
      shows: 'Mean of F1/B1 / (10 + 0)',
    },
    {
      case: 'make a divisor zero whatever the scan',
      edits: [variable('/_variable', id(1), scalar(2, 10)), variable('-_variable', id(2), scalar(3, 10))],
      shows: 'Mean of F1/B1 / 10',
    },
    {
      case: 'divide by a sum of a scalar 0 and a pair mean',
      edits: [variable('/_variable', id(1), scalar(2, 0.5)), variable('replace_variable', id(2), pairMean(3, 1, 1)), variable('+_variable', id(3), scalar(4, 0))],
      shows: 'Mean of F1/B1 / (Mean of F2/B2 + 0)',
    },
  ])('$case: $shows', ({ edits, shows }) => {
    const opened = zonesEditorReducer(oneZone(), { type: 'open_dialog', dialog_action: '+', zone_index: 0, variable_id: id(1) });
    const state = reduce(opened, ...edits);
    const equation = state.zones_state.zone_definitions[0].zone_equation as IZoneEquation;
    expect(rendered(equation)).toBe(shows);
    expect(zoneEquationSchema.safeParse(equation).success).toBe(true);
    expect(zonesGroupDefinitionSchema.safeParse({ ...state.zones_state, zones_group_name: 'Group' }).success).toBe(true);
    // Every variable action closes the dialog, applied or not.
    expect(state.editor_state.open_action_dialog).toBeUndefined();
  });

  it('lets a stored division by zero be mended, and other edits of its equation go on', () => {
    const stored = oneZone();
    const zone = { ...stored.zones_state.zone_definitions[0], zone_equation: { operator: '/', id: id(5), left: pairMean(1, 0, 0), right: scalar(2, 0) } as IZoneEquation };
    const state = { ...stored, zones_state: { ...stored.zones_state, zone_definitions: [zone] } };
    const shows = (s: ZonesEditorContextStateType) => rendered(s.zones_state.zone_definitions[0].zone_equation as IZoneEquation);
    expect(shows(reduce(state, variable('+_variable', id(1), scalar(3, 1))))).toBe('(Mean of F1/B1 + 1) / 0');
    expect(shows(reduce(state, variable('replace_variable', id(2), scalar(3, 4))))).toBe('Mean of F1/B1 / 4');
  });

  it('never changes a state a render has already seen', () => {
    const before = oneZone();
    const snapshot = structuredClone(before);
    zonesEditorReducer(before, variable('+_variable', id(1), scalar(2, 10)));
    expect(before).toEqual(snapshot);
  });

  it('logs the division by zero as such', () => {
    zonesEditorReducer(oneZone(), variable('/_variable', id(1), scalar(2, 0)));
    expect(console.error).toHaveBeenCalledWith('Error dividing variable; did you try to divide by zero?', expect.any(Error));
    expect(console.error).toHaveBeenCalledWith('Failed to apply mutation to zones editor state', new Error('Divide by zero error'));
  });

  it('records the pending dialog action; opening and closing it moves only updated_at', () => {
    const state = oneZone();
    const opened = zonesEditorReducer(state, { type: 'open_dialog', dialog_action: '*', zone_index: 0, variable_id: id(1) });
    expect(opened.editor_state.open_action_dialog).toEqual({ dialog_action: '*', zone_index: 0, variable_id: id(1) });
    vi.spyOn(Date, 'now').mockReturnValue(state.zones_state.updated_at + 5);
    const closed = zonesEditorReducer(opened, { type: 'close_dialog' });
    expect(closed.editor_state.open_action_dialog).toBeUndefined();
    expect(closed.zones_state).toEqual({ ...state.zones_state, updated_at: state.zones_state.updated_at + 5 });
  });
});

describe('names that break the rule', () => {
  const twoZones = () => reduce(fresh(), { type: 'set_zones_group_name', zones_group_name: 'Knees' }, { type: 'add_zone' }, { type: 'add_zone' });

  it('keep the last valid name and refuse saving until every such field is mended or gone', () => {
    const state = twoZones();
    const [first, second] = state.zones_state.zone_definitions.map((zone) => zone.zone_id);
    const typed = reduce(
      state,
      { type: 'set_zone_name', zone_name: 'Knee', zone_index: 0 },
      { type: 'set_zone_name', zone_name: 'Knee.', zone_index: 0 } as never,
      { type: 'set_zones_group_name', zones_group_name: '' } as never,
      { type: 'set_zone_name', zone_name: 'x'.repeat(129), zone_index: 1 } as never,
    );
    expect(zoneNames(typed)).toEqual(['Knee', 'F2/B2']);
    expect(typed.zones_state.zones_group_name).toBe('Knees');
    expect(typed.editor_state.names_in_error).toEqual([first, 'zones_group_name', second]);
    expect(canSaveZonesGroup(typed)).toBe(false);

    const mended = reduce(typed, { type: 'set_zone_name', zone_name: 'Knee 2', zone_index: 0 }, { type: 'set_zones_group_name', zones_group_name: 'Knees' });
    expect(mended.editor_state.names_in_error).toEqual([second]);
    expect(canSaveZonesGroup(mended)).toBe(false);
    const removed = reduce(mended, { type: 'remove_zone', zone_index: 1 });
    expect(removed.editor_state).toEqual({ disabled: false });
    expect(canSaveZonesGroup(removed)).toBe(true);
  });

  it('of a zone that is not there mark nothing', () => {
    const state = reduce(twoZones(), { type: 'set_zone_name', zone_name: 'Knee.', zone_index: 5 } as never);
    expect(canSaveZonesGroup(state)).toBe(true);
  });
});

describe('the new-variable form', () => {
  const formErrors = (values: Record<string, string | undefined>) => {
    const result = selectZoneVariableTypeFormSchema.safeParse(values);
    return result.success ? [] : result.error.issues.map((issue) => [issue.path.join('.'), issue.message]);
  };

  it.each([
    { values: { type: 'pair_mean', front_index: '8', back_index: '1' }, errors: [['front_index', 'Failed to parse number input field as integer between 1 and 7']] },
    { values: { type: 'pair_sample', front_index: '1', back_index: '1', sample_index: '6' }, errors: [['sample_index', 'Failed to parse number input field as integer between 1 and 5']] },
    { values: { type: 'scalar', value: 'ten' }, errors: [['value', 'Invalid input']] },
    { values: { type: 'scalar', value: '1e400' }, errors: [['value', 'Invalid input']] },
    { values: { type: 'pair_mean', front_index: '3', back_index: '' }, errors: [] },
    { values: { type: 'scalar', value: '1.5', front_index: '99' }, errors: [] },
  ])('checks the typed fields of $values.type: $values', ({ values, errors }) => {
    expect(formErrors(values)).toEqual(errors);
  });

  it.each([
    { values: { type: 'pair_sample', front_index: '2', back_index: '3', sample_index: '1' }, variable: { type: 'pair_sample', front_index: 1, back_index: 2, sample_index: 0 }, label: 'F2/B3/#1' },
    { values: { type: 'pair_mean', front_index: '1', back_index: '1' }, variable: { type: 'pair_mean', front_index: 0, back_index: 0 }, label: 'Mean of F1/B1' },
    { values: { type: 'front_electrodes_mean', front_index: '7' }, variable: { type: 'front_electrodes_mean', front_index: 6 }, label: 'F7 Mean' },
    { values: { type: 'back_electrodes_mean', back_index: '4' }, variable: { type: 'back_electrodes_mean', back_index: 3 }, label: 'B4 Mean' },
    { values: { type: 'scalar', value: '-0.25' }, variable: { type: 'scalar', value: -0.25 }, label: '-0.25' },
  ])('makes $label', ({ values, variable, label }) => {
    const result = buildZoneVariable(values, () => id(7));
    expect(result).toEqual({ ok: true, variable: { ...variable, id: id(7) } });
    if (result.ok) expect(getVariableMenuTriggerLabel(result.variable)).toBe(label);
  });

  it.each([
    { case: 'no kind', values: {}, message: 'Invalid zone variable type' },
    { case: 'an unknown kind', values: { type: 'organ_mean' }, message: 'Invalid zone variable type' },
    { case: 'a pair mean without a back electrode', values: { type: 'pair_mean', front_index: '1' }, message: 'Failed to parse zone variable' },
    { case: 'a fractional electrode', values: { type: 'front_electrodes_mean', front_index: '2.5' }, message: 'Failed to parse zone variable' },
    { case: 'trailing letters on a scalar', values: { type: 'scalar', value: '12abc' }, message: 'Failed to parse zone variable' },
    { case: 'a scalar too large for a number', values: { type: 'scalar', value: '1e400' }, message: 'Failed to parse zone variable' },
  ])('refuses $case', ({ values, message }) => {
    expect(buildZoneVariable(values)).toEqual({ ok: false, message });
  });
});
