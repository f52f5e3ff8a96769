import {
  applyOperator,
  ownershipSchema,
  rgb_to_hex,
  uuid,
  ZoneEquation,
  zoneNameSchema,
  zonesGraphColorPalette,
  zoneVariableSchema,
  hexColorSchema,
  type IZoneEquation,
  type OwnershipDefinition,
  type ZoneDefinition,
  type ZonesGroupDefinition,
} from '@quorvane/common';
import { z } from 'zod';

// The zones editor's state and every change to it. The block editor and the
// zone rows only dispatch these actions; nothing else edits a group.

const zoneIndexSchema = z.number().int().nonnegative();

export const equationDialogActions = ['replace', '+', '-', '*', '/'] as const;
export type EquationDialogAction = (typeof equationDialogActions)[number];

export const openEquationActionDialogOptsSchema = z
  .object({
    type: z.literal('open_dialog'),
    dialog_action: z.enum(equationDialogActions),
    zone_index: zoneIndexSchema,
    variable_id: z.string().uuid(),
  })
  .strict();

export type OpenEquationActionDialogOptions = z.infer<typeof openEquationActionDialogOptsSchema>;

export const closeEquationActionDialogSchema = z.object({ type: z.literal('close_dialog') }).strict();

const variableActionSchema = <T extends string>(type: T) =>
  z.object({ type: z.literal(type), zone_index: zoneIndexSchema, variable_id: z.string().uuid(), new_variable: zoneVariableSchema }).strict();

export const zonesEditorReducerActionSchema = z.discriminatedUnion('type', [
  z.object({ type: z.literal('set_zones_group_name'), zones_group_name: zoneNameSchema }).strict(),
  z.object({ type: z.literal('set_zone_name'), zone_name: zoneNameSchema, zone_index: zoneIndexSchema }).strict(),
  z.object({ type: z.literal('set_zone_color'), zone_color: hexColorSchema, zone_index: zoneIndexSchema }).strict(),
  z.object({ type: z.literal('add_zone') }).strict(),
  z.object({ type: z.literal('remove_zone'), zone_index: zoneIndexSchema }).strict(),
  openEquationActionDialogOptsSchema,
  closeEquationActionDialogSchema,
  variableActionSchema('+_variable'),
  variableActionSchema('-_variable'),
  variableActionSchema('*_variable'),
  variableActionSchema('/_variable'),
  variableActionSchema('replace_variable'),
  z.object({ type: z.literal('remove_variable'), zone_index: zoneIndexSchema, variable_id: z.string().uuid() }).strict(),
]);

export type ZonesEditorReducerAction = z.infer<typeof zonesEditorReducerActionSchema>;

export interface ZonesEditorState {
  open_action_dialog?: Omit<OpenEquationActionDialogOptions, 'type'>;
  disabled: boolean;
  /**
   * Name fields whose typed text breaks the name rule ("zones_group_name", or
   * a zone's id): the group keeps the last valid name, so saving is refused
   * until they are mended, or what is stored would differ from what shows.
   */
  names_in_error?: string[];
}

export const GROUP_NAME_FIELD = 'zones_group_name';

/** Whether the editor may save: no name field shows an error. */
export function canSaveZonesGroup(state: ZonesEditorContextStateType): boolean {
  return (state.editor_state.names_in_error ?? []).length === 0;
}

export interface ZonesEditorContextStateType {
  zones_state: ZonesGroupDefinition;
  editor_state: ZonesEditorState;
}

export interface InitZonesEditorOptions {
  ownership: OwnershipDefinition | undefined;
  existing_zones_group_data?: ZonesGroupDefinition;
  disabled?: boolean;
}

/**
 * The name fields of a stored group whose names break today's rule (a group
 * stored before it): they open marked, as a typed name that breaks it is, so
 * the group shows as stored and is saved only once they are mended.
 */
export function storedNamesInError(group: ZonesGroupDefinition | undefined): string[] {
  if (group === undefined) return [];
  const fields = zoneNameSchema.safeParse(group.zones_group_name).success ? [] : [GROUP_NAME_FIELD];
  for (const zone of group.zone_definitions) {
    if (zone.hardcoded !== true && !zoneNameSchema.safeParse(zone.zone_name).success) fields.push(zone.zone_id);
  }
  return fields;
}

export function initZonesEditorReducer({ ownership, existing_zones_group_data: existing, disabled = false }: InitZonesEditorOptions): ZonesEditorContextStateType {
  if (!ownershipSchema.safeParse(ownership).success) {
    throw new Error("'ownership' is a required property to initialize the zones editor");
  }
  const now = Date.now();
  const names_in_error = storedNamesInError(existing);
  return {
    zones_state: {
      ownership: ownership!,
      zones_group_id: existing?.zones_group_id ?? uuid(),
      zones_group_name: existing?.zones_group_name ?? '',
      zone_definitions: existing?.zone_definitions ?? [],
      created_at: existing?.created_at ?? now,
      updated_at: existing?.updated_at ?? now,
    },
    editor_state: { disabled, ...(names_in_error.length > 0 && { names_in_error }) },
  };
}

const MAX_ZONE_ID_DRAWS = 10;
const TEMPLATE_PAIR_ZONES = 7;
const TEMPLATE_SCALAR_VALUE = 10;

export function createTemplateZoneDefinition(existing: readonly ZoneDefinition[], newId: () => string = uuid): ZoneDefinition {
  const position = existing.length;
  const taken = new Set(existing.map((zone) => zone.zone_id));
  let zone_id: string | undefined;
  for (let draw = 0; draw < MAX_ZONE_ID_DRAWS && zone_id === undefined; draw++) {
    const candidate = newId();
    if (!taken.has(candidate)) zone_id = candidate;
  }
  if (zone_id === undefined) throw new Error('Failed to generate a unique UUID for zone definition');
  if (position < TEMPLATE_PAIR_ZONES) {
    return {
      zone_name: `F${position + 1}/B${position + 1}`,
      color: rgb_to_hex(zonesGraphColorPalette[position]),
      zone_equation: { type: 'pair_mean', id: uuid(), front_index: position, back_index: position },
      zone_id,
      hardcoded: false,
    };
  }
  return {
    zone_name: `My Zone ${position + 1}`,
    color: '#000000',
    zone_equation: { type: 'scalar', id: uuid(), value: TEMPLATE_SCALAR_VALUE },
    zone_id,
    hardcoded: false,
  };
}

type VariableAction = Extract<ZonesEditorReducerAction, { type: `${string}_variable` }>;

/** The value of a subtree made of scalars alone, or undefined when it reads the scan. */
function constantValue(node: IZoneEquation): number | undefined {
  if ('operator' in node) {
    const left = constantValue(node.left);
    const right = constantValue(node.right);
    if (left === undefined || right === undefined) return undefined;
    try {
      return applyOperator(node.operator, left, right);
    } catch {
      // A constant divided by zero is no number: never a zero divisor itself.
      return NaN;
    }
  }
  return node.type === 'scalar' ? node.value : undefined;
}

/** The ids of the blocks that divide by a divisor that is zero whatever the scan: 0, or (10 - 10). */
function zeroDivisions(node: IZoneEquation, found = new Set<string>()): Set<string> {
  if ('operator' in node) {
    if (node.operator === '/' && constantValue(node.right) === 0) found.add(node.id);
    zeroDivisions(node.left, found);
    zeroDivisions(node.right, found);
  }
  return found;
}

function mutateEquation(equation: IZoneEquation, action: VariableAction): IZoneEquation {
  // ZoneEquation edits its tree in place: work on a copy, so the state a
  // render has already seen never changes under it.
  const tree = new ZoneEquation(structuredClone(equation));
  try {
    switch (action.type) {
      case 'replace_variable':
        tree.replaceWithVariable(action.variable_id, action.new_variable);
        break;
      case '+_variable':
        tree.addTo(action.variable_id, action.new_variable);
        break;
      case '-_variable':
        tree.subtractFrom(action.variable_id, action.new_variable);
        break;
      case '*_variable':
        tree.multiplyBy(action.variable_id, action.new_variable);
        break;
      case '/_variable':
        try {
          tree.divideBy(action.variable_id, action.new_variable);
        } catch (error) {
          console.error('Error dividing variable; did you try to divide by zero?', error);
          throw new Error('Divide by zero error');
        }
        break;
      case 'remove_variable':
        tree.delete(action.variable_id);
        break;
    }
  } catch (error) {
    if (error instanceof Error && error.message === 'Divide by zero error') throw error;
    console.error(error);
    throw new Error('Failed to mutate zone equation');
  }
  // Dividing by the scalar 0 is refused above, but replacing a divisor by 0,
  // or deleting the side that kept it from zero, reaches the same equation.
  // A zero division that was stored before stays until the user mends it.
  const before = zeroDivisions(equation);
  const reached = [...zeroDivisions(tree.serialized)].filter((id) => !before.has(id));
  if (reached.length > 0) {
    console.error('Error dividing variable; did you try to divide by zero?', new Error(`Division by zero at block ${reached[0]}`));
    throw new Error('Divide by zero error');
  }
  return tree.serialized;
}

function dynamicZones(zones: readonly ZoneDefinition[]): ZoneDefinition[] {
  return zones.filter((zone) => zone.hardcoded !== true);
}

function applyToZones(zones: ZoneDefinition[], action: ZonesEditorReducerAction): ZoneDefinition[] {
  const badNameIndex = (index: number) => new Error(`Bad zone index to update name for: ${index}`);
  switch (action.type) {
    case 'set_zone_name':
      if (action.zone_index >= zones.length) throw badNameIndex(action.zone_index);
      return zones.map((zone, index) => (index === action.zone_index ? { ...zone, zone_name: action.zone_name } : zone));
    case 'set_zone_color':
      if (action.zone_index >= zones.length) throw badNameIndex(action.zone_index);
      return zones.map((zone, index) => (index === action.zone_index ? { ...zone, color: action.zone_color } : zone));
    case 'add_zone':
      return [...zones, createTemplateZoneDefinition(zones)];
    case 'remove_zone':
      return zones.filter((_, index) => index !== action.zone_index);
    case 'replace_variable':
    case '+_variable':
    case '-_variable':
    case '*_variable':
    case '/_variable':
    case 'remove_variable': {
      if (action.zone_index >= zones.length) throw new Error(`Bad zone index to insert variable into: ${action.zone_index}`);
      return zones.map((zone, index) =>
        index === action.zone_index ? ({ ...zone, zone_equation: mutateEquation(zone.zone_equation as IZoneEquation, action) } as ZoneDefinition) : zone,
      );
    }
    default:
      return zones;
  }
}

function nextDialog(state: ZonesEditorState, action: ZonesEditorReducerAction): ZonesEditorState['open_action_dialog'] {
  if (action.type === 'open_dialog') {
    const { type: _type, ...pending } = action;
    return pending;
  }
  if (action.type === 'close_dialog' || action.type.endsWith('_variable')) return undefined;
  return state.open_action_dialog;
}

/** The name field an action sets, when it names one that exists. */
function nameFieldOf(action: unknown, zones: readonly ZoneDefinition[]): string | undefined {
  const { type, zone_index } = (action ?? {}) as { type?: unknown; zone_index?: unknown };
  if (type === 'set_zones_group_name') return GROUP_NAME_FIELD;
  if (type === 'set_zone_name' && typeof zone_index === 'number') return zones[zone_index]?.zone_id;
  return undefined;
}

function withNameMark(editor: ZonesEditorState, field: string | undefined, inError: boolean): ZonesEditorState {
  const marked = editor.names_in_error ?? [];
  if (field === undefined || marked.includes(field) === inError) return editor;
  const names_in_error = inError ? [...marked, field] : marked.filter((name) => name !== field);
  const { names_in_error: _old, ...rest } = editor;
  return names_in_error.length > 0 ? { ...rest, names_in_error } : rest;
}

export function zonesEditorReducer(state: ZonesEditorContextStateType, action: unknown): ZonesEditorContextStateType {
  const parsed = zonesEditorReducerActionSchema.safeParse(action);
  if (!parsed.success) {
    console.error('Refused zones editor action', action, parsed.error.issues);
    const field = nameFieldOf(action, dynamicZones(state.zones_state.zone_definitions));
    if (field !== undefined) return { ...state, editor_state: withNameMark(state.editor_state, field, true) };
    // A refused variable action still ends its dialog, as a failed one does.
    const type = (action as { type?: unknown } | null)?.type;
    if (typeof type === 'string' && type.endsWith('_variable') && state.editor_state.open_action_dialog) {
      const { open_action_dialog: _closed, ...editor } = state.editor_state;
      return { ...state, editor_state: editor };
    }
    return state;
  }
  const valid = parsed.data;
  const group = state.zones_state;
  let zones = dynamicZones(group.zone_definitions);
  let name = group.zones_group_name;
  try {
    if (valid.type === 'set_zones_group_name') name = valid.zones_group_name;
    else zones = applyToZones(zones, valid);
  } catch (error) {
    console.error('Failed to apply mutation to zones editor state', error);
  }
  const open_action_dialog = nextDialog(state.editor_state, valid);
  let editor = withNameMark(state.editor_state, nameFieldOf(valid, zones), false);
  if (valid.type === 'remove_zone') {
    const kept = new Set([GROUP_NAME_FIELD, ...zones.map((zone) => zone.zone_id)]);
    for (const field of editor.names_in_error ?? []) if (!kept.has(field)) editor = withNameMark(editor, field, false);
  }
  const { open_action_dialog: _previous, ...rest } = editor;
  return {
    zones_state: {
      ownership: group.ownership,
      zones_group_id: group.zones_group_id,
      zones_group_name: name,
      zone_definitions: zones,
      created_at: group.created_at,
      updated_at: Date.now(),
    },
    editor_state: { ...(open_action_dialog && { open_action_dialog }), ...rest },
  };
}
