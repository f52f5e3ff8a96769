import {
  activityLevelOptionsSchema,
  heightUnitSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  weightUnitSchema,
} from '@quorvane/common';
import { z } from 'zod';
import { parseLeadingNumber } from '../../design/inputs/NumberInput';

const leadingNumber = (message: string) =>
  z.string().refine((text) => !Number.isNaN(parseLeadingNumber(text)), message).optional();

export const updateHealthInfoSchema = z.object({
  weight: leadingNumber('Weight must be a number'),
  weight_units: weightUnitSchema,
  height: leadingNumber('Height must be a number'),
  height_units: heightUnitSchema,
  activity_level: activityLevelOptionsSchema.optional(),
  has_missing_organs: missingOrgansSchema,
  has_allergies: patientAllergiesSchema,
  change_in_electrical_implants: z.boolean(),
});

export type UpdateHealthInfo = z.infer<typeof updateHealthInfoSchema>;

/**
 * The health step as the clinician has switched it: a section switched on
 * needs its value here, at its own step, rather than failing the whole
 * submission at the end. `shifts` is read at each check, so the switches'
 * latest positions count.
 */
export function updateHealthInfoSchemaFor(shifts: () => IHealthFieldShift) {
  return updateHealthInfoSchema.superRefine((values, context) => {
    const on = shifts();
    const required = (path: keyof UpdateHealthInfo, missing: boolean) => {
      if (missing) context.addIssue({ code: z.ZodIssueCode.custom, path: [path], message: 'Required' });
    };
    const blank = (text: string | undefined) => text === undefined || text.trim() === '';
    if (on.weight_shift) required('weight', blank(values.weight));
    if (on.height_shift) required('height', blank(values.height));
    if (on.activity_level_shift) required('activity_level', values.activity_level === undefined);
    if (on.change_in_missing_organs) required('has_missing_organs', (values.has_missing_organs ?? []).length === 0);
    if (on.change_in_allergies) required('has_allergies', (values.has_allergies ?? []).length === 0);
  });
}

export const confirmElectrodesAreAttachedSchema = z.object({
  electrodes_attached: z.boolean().refine((attached) => attached, 'Please attach all electrodes before continuing.'),
});

export type ConfirmElectrodesAreAttachedFormData = z.infer<typeof confirmElectrodesAreAttachedSchema>;

export const selectAssessmentTypeSchema = z.object({ selected_assessment_id: z.string().uuid() });

export type SelectAssessmentTypeFormData = z.infer<typeof selectAssessmentTypeSchema>;

/** Which kinds of health information the clinician said have changed. */
export interface IHealthFieldShift {
  weight_shift: boolean;
  height_shift: boolean;
  activity_level_shift: boolean;
  change_in_missing_organs: boolean;
  change_in_allergies: boolean;
}

export const noHealthShifts = (): IHealthFieldShift => ({
  weight_shift: false,
  height_shift: false,
  activity_level_shift: false,
  change_in_missing_organs: false,
  change_in_allergies: false,
});
