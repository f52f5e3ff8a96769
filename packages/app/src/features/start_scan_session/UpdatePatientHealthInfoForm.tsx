import { activityLevelSelectOptions, selectAllergiesOptions, selectMissingOrgansOptions } from '@quorvane/common';
import { useMemo, useRef, type ReactNode, type Ref } from 'react';
import { Controller } from 'react-hook-form';
import { useToast } from '../../contexts/toasts';
import { Form, type FormRef } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { Label } from '../../design/forms/label';
import { NumberInput } from '../../design/inputs/NumberInput';
import { Select, type SelectSelection } from '../../design/inputs/Select';
import { Switch } from '../../design/inputs/Switch';
import type { StepState } from '../../design/stepper/card-stepper-reducer';
import { useHasHealthShifted, useHealthShifts, useSetHealthShifted } from './healthShifts';
import { updateHealthInfoSchemaFor, type IHealthFieldShift, type UpdateHealthInfo } from './schemas';

const IMPLANTS_WARNING = 'DANGER: The scanning process could disrupt new electrical implants. DO NOT PROCEED!!!';
const IMPLANTS_WARNING_MS = 10_000;

const weightUnitOptions = [
  { label: 'Kilograms (kg)', value: 'kg' },
  { label: 'Pounds (lbs)', value: 'lbs' },
];
const heightUnitOptions = [
  { label: 'Centimeters (cm)', value: 'cm' },
  { label: 'Inches (in)', value: 'in' },
];

const asText = (value: unknown) => (typeof value === 'string' ? value : undefined);
const asSelection = (value: unknown): SelectSelection =>
  typeof value === 'string' || Array.isArray(value) ? (value as SelectSelection) : undefined;
const single = (selection: unknown) => (typeof selection === 'string' ? selection : undefined);
const many = (selection: unknown) => (Array.isArray(selection) ? (selection as string[]) : []);

function SwitchRow({ id, label, value, onChange, disabled }: { id: string; label: string; value: boolean; onChange: (on: boolean) => void; disabled: boolean }) {
  return (
    <div className="flex flex-row items-center gap-4">
      <Switch id={id} value={value} onChange={onChange} disabled={disabled} className="shrink-0" />
      <Label label={label} id={id} className="text-[#374151]" />
    </div>
  );
}

/** A switch bound to one health shift; its fields grow in while it is on and shrink away when it is off. */
function ShiftSection({ shift, label, disabled, children }: { shift: keyof IHealthFieldShift; label: string; disabled: boolean; children: ReactNode }) {
  const on = useHasHealthShifted(shift);
  const setOn = useSetHealthShifted(shift);
  return (
    <section className="flex flex-col gap-2">
      <SwitchRow id={`${shift}-switch`} label={label} value={on} onChange={setOn} disabled={disabled} />
      <div
        data-testid={`${shift}-fields`}
        inert={!on}
        aria-hidden={!on}
        className="flex flex-col gap-4 overflow-hidden pl-2 transition-[max-height,opacity] duration-300 ease-out"
        style={{ maxHeight: on ? 150 * 3 : 0, opacity: on ? 1 : 0 }}
      >
        {children}
      </div>
    </section>
  );
}

const HEALTH_DEFAULTS: UpdateHealthInfo = { weight_units: 'kg', height_units: 'cm', has_missing_organs: [], has_allergies: [], change_in_electrical_implants: false };

export function UpdatePatientHealthInfoForm({ ref, savedState }: { ref?: Ref<FormRef<UpdateHealthInfo>>; savedState?: StepState }) {
  const { createToast } = useToast();
  const shifts = useHealthShifts();
  const currentShifts = useRef(shifts);
  currentShifts.current = shifts;
  const schema = useMemo(() => updateHealthInfoSchemaFor(() => currentShifts.current), []);
  return (
    <Form<UpdateHealthInfo>
      id="update-patient-health-info-form"
      ref={ref}
      schema={schema}
      // What the step held when the clinician left it wins over the defaults.
      defaultValues={{ ...HEALTH_DEFAULTS, ...savedState }}
      onSubmit={() => {}}
      className="flex flex-col gap-6"
      render={({ form }) => {
        const submitting = form.formState.isSubmitting;
        return (
        <>
          <h2 className="font-bold">Has the patient experienced any significant changes to the following information?</h2>
          <ShiftSection shift="weight_shift" label="Have you experienced a change in weight?" disabled={submitting}>
            <FormControl label="Updated Weight" id="weight" control={form.control}
              description="Please enter the patient's current weight (select units below)."
              input={({ field, id }) => <NumberInput id={id} inputMode="decimal" defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
            <FormControl label="Weight Units" id="weight_units" control={form.control}
              description="Please enter what measurement units the patient's new weight will be entered in."
              input={({ field, id }) => <Select id={id} options={weightUnitOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          </ShiftSection>
          <ShiftSection shift="height_shift" label="Have you experienced a change in height?" disabled={submitting}>
            <FormControl label="Updated Height" id="height" control={form.control}
              description="Please enter the patient's current height (select units below)."
              input={({ field, id }) => <NumberInput id={id} inputMode="decimal" defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
            <FormControl label="Height Units" id="height_units" control={form.control}
              description="Please enter what measurement units the patient's new height will be entered in."
              input={({ field, id }) => <Select id={id} options={heightUnitOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          </ShiftSection>
          <ShiftSection shift="activity_level_shift" label="Have you experienced a change in your daily activity level?" disabled={submitting}>
            <FormControl label="Updated Activity Level" id="activity_level" control={form.control}
              description="How would you describe the patient's current activity level?"
              input={({ field, id }) => (
                <Select id={id} options={[...activityLevelSelectOptions]} dropdownMenuTitle="Select Activity Level"
                  defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />
              )} />
          </ShiftSection>
          <ShiftSection shift="change_in_missing_organs" label="Have you had any organs recently removed?" disabled={submitting}>
            <FormControl label="Which organs are missing?" id="has_missing_organs" control={form.control}
              description="Has the patient recently had any organs removed?"
              input={({ field, id }) => (
                <Select id={id} multiple options={selectMissingOrgansOptions} dropdownMenuTitle="Select Missing Organs"
                  defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(many(value))} />
              )} />
          </ShiftSection>
          <ShiftSection shift="change_in_allergies" label="Have you discovered any new allergies?" disabled={submitting}>
            <FormControl label="Which allergies?" id="has_allergies" control={form.control}
              description="Has the patient recently discovered new allergies?"
              input={({ field, id }) => (
                <Select id={id} multiple options={selectAllergiesOptions} dropdownMenuTitle="Select Allergies"
                  defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(many(value))} />
              )} />
          </ShiftSection>
          <Controller control={form.control} name="change_in_electrical_implants"
            render={({ field }) => (
              <SwitchRow id="change_in_electrical_implants" label="Have you had any new electrical implants inserted?"
                value={field.value === true} disabled={submitting} onChange={(on) => {
                  if (on) createToast({ message: IMPLANTS_WARNING, variant: 'failure', duration: IMPLANTS_WARNING_MS });
                  field.onChange(on);
                }} />
            )} />
        </>
        );
      }}
    />
  );
}
