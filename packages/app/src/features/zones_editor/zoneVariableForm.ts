import { uuid, zoneVariableSchema, type IZoneVariable, type ZoneVariableType } from '@quorvane/common';
import { z } from 'zod';

// The new-variable form: what each kind asks, the rules of the typed texts,
// and the variable they make. Electrodes and samples are counted from 1 on
// screen and stored from 0.

export type ZoneVariableField = 'front_index' | 'back_index' | 'sample_index' | 'value';

export const variableTypeSelectOptions: { label: string; value: ZoneVariableType }[] = [
  { label: 'Mean of electrode pair', value: 'pair_mean' },
  { label: 'Sample from electrode pair', value: 'pair_sample' },
  { label: 'Fixed scalar number', value: 'scalar' },
  { label: "Mean of front electrode's pairs", value: 'front_electrodes_mean' },
  { label: "Mean of back electrode's pairs", value: 'back_electrodes_mean' },
];

export const fieldsAskedByKind: Record<ZoneVariableType, ZoneVariableField[]> = {
  pair_mean: ['front_index', 'back_index'],
  pair_sample: ['front_index', 'back_index', 'sample_index'],
  scalar: ['value'],
  front_electrodes_mean: ['front_index'],
  back_electrodes_mean: ['back_index'],
};

export interface SelectZoneVariableTypeFormValues {
  type?: string;
  front_index?: string;
  back_index?: string;
  sample_index?: string;
  value?: string;
}

const ELECTRODE_MESSAGE = 'Failed to parse number input field as integer between 1 and 7';
const SAMPLE_MESSAGE = 'Failed to parse number input field as integer between 1 and 5';

function leadingIntegerWithin(text: string, highest: number): boolean {
  const number = Number.parseInt(text, 10);
  return number >= 1 && number <= highest;
}

// A number too large for a double reads as Infinity, which no saved group can hold.
const leadingDecimal = (text: string) => Number.isFinite(Number.parseFloat(text));

const fieldRules: Record<ZoneVariableField, { check: (text: string) => boolean; message?: string }> = {
  front_index: { check: (text) => leadingIntegerWithin(text, 7), message: ELECTRODE_MESSAGE },
  back_index: { check: (text) => leadingIntegerWithin(text, 7), message: ELECTRODE_MESSAGE },
  sample_index: { check: (text) => leadingIntegerWithin(text, 5), message: SAMPLE_MESSAGE },
  value: { check: leadingDecimal },
};

const isKind = (type: unknown): type is ZoneVariableType => typeof type === 'string' && Object.hasOwn(fieldsAskedByKind, type);

const present = (text: string | undefined): text is string => typeof text === 'string' && text !== '';

/** Typed fields of the chosen kind are checked; empty ones are left to the submission's check. */
export const selectZoneVariableTypeFormSchema = z
  .object({
    type: z.string().optional(),
    front_index: z.string().optional(),
    back_index: z.string().optional(),
    sample_index: z.string().optional(),
    value: z.string().optional(),
  })
  .superRefine((values, ctx) => {
    if (!isKind(values.type)) return;
    for (const field of fieldsAskedByKind[values.type]) {
      const text = values[field];
      const rule = fieldRules[field];
      if (present(text) && !rule.check(text)) {
        ctx.addIssue({ code: z.ZodIssueCode.custom, path: [field], ...(rule.message !== undefined && { message: rule.message }) });
      }
    }
  });

export type ZoneVariableBuildResult =
  | { ok: true; variable: IZoneVariable }
  | { ok: false; message: 'Invalid zone variable type' | 'Failed to parse zone variable' };

/** The variable the form's values describe, with a new id. */
export function buildZoneVariable(values: SelectZoneVariableTypeFormValues, newId: () => string = uuid): ZoneVariableBuildResult {
  if (!isKind(values.type)) return { ok: false, message: 'Invalid zone variable type' };
  const candidate: Record<string, unknown> = { type: values.type, id: newId() };
  for (const field of fieldsAskedByKind[values.type]) {
    const text = values[field];
    if (!present(text) || !fieldRules[field].check(text)) return { ok: false, message: 'Failed to parse zone variable' };
    // The whole text must be the number ("2.5" or "3x" pass the leading-number rule only).
    candidate[field] = field === 'value' ? Number(text) : Number(text) - 1;
  }
  const parsed = zoneVariableSchema.safeParse(candidate);
  return parsed.success ? { ok: true, variable: parsed.data } : { ok: false, message: 'Failed to parse zone variable' };
}
