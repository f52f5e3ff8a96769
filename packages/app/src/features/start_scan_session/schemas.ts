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
