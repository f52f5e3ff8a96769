import { biometricIcons, biometricTypeSchema, humanFriendlyBiometricLabels, type BiometricDataType } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useState } from 'react';
import { z } from 'zod';
import { Button } from '../../../design/button/Button';
import { Form } from '../../../design/forms/Form';
import { FormControl } from '../../../design/forms/FormControl';
import { DateInput } from '../../../design/inputs/date-input';
import { NumberInput, parseLeadingNumber } from '../../../design/inputs/NumberInput';
import { Select } from '../../../design/inputs/Select';
import { Switch } from '../../../design/inputs/Switch';
import { useToast } from '../../../contexts/toasts';
import { asApiClientSession, useAuth } from '../../auth';
import { useClinicID, usePatientID } from '../scanSessionAccessors';

const OFFERED_TYPES: BiometricDataType[] = ['heart_rate'];

const biometricFormSchema = z.object({
  biometric_type: biometricTypeSchema,
  value: z.union([z.number(), z.string()]).optional(),
  custom_time: z.boolean().optional(),
  measurement_time: z.date().optional(),
});
type BiometricFormValues = z.infer<typeof biometricFormSchema>;

/** A heart rate's value: a number as it is, a text as the number it begins with. */
export function readHeartRate(value: unknown): { bpm: number } {
  const bpm = typeof value === 'number' ? value : typeof value === 'string' ? parseLeadingNumber(value) : Number.NaN;
  if (!Number.isFinite(bpm)) throw new Error('Failed to parse biometric value from form!');
  return { bpm };
}

/** One biometric typed in by hand, uploaded for the session's patient. */
export function ScanSessionBiometrics() {
  const patient_id = usePatientID();
  const clinic_id = useClinicID();
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const [remembered, setRemembered] = useState<Pick<BiometricFormValues, 'biometric_type' | 'custom_time'>>({} as never);
  const fail = (message: string) => createToast({ message, variant: 'failure' });
  const options = OFFERED_TYPES.map((type) => ({ value: type, label: humanFriendlyBiometricLabels[type], icon: biometricIcons[type] }));

  const upload = async (values: BiometricFormValues) => {
    if (!patient_id) return fail('Patient ID not found');
    if (!clinic_id) return fail('Clinic ID not found');
    if (!auth.isAuthenticated) return fail('Auth not ready');
    if (!trpc.initialized) return fail('tRPC client not ready');
    if (typeof values !== 'object' || values === null) return fail('Expected form values to be an object!');
    const type = biometricTypeSchema.safeParse(values.biometric_type);
    if (!type.success) return fail('Invalid biometric type!');
    setRemembered({ biometric_type: type.data, custom_time: values.custom_time === true });

    const addedAt = Date.now();
    let measuredAt = addedAt;
    if (values.custom_time === true) {
      if (values.measurement_time === undefined) return fail('Custom measurement time is undefined!');
      const time = values.measurement_time instanceof Date ? values.measurement_time.getTime() : Number.NaN;
      if (Number.isNaN(time)) return fail('Failed to parse custom measurement time!');
      measuredAt = Math.trunc(time);
    }
    let biometric_value: { bpm: number };
    try {
      biometric_value = readHeartRate(values.value);
    } catch (error) {
      return fail((error as Error).message);
    }
    try {
      trpc.setAuth(asApiClientSession(auth));
      await trpc.getClient().biometrics.create.mutate([
        { patient_id, clinic_id, addedAt, measuredAt, biometric_type: type.data, biometric_value },
      ]);
    } catch (error) {
      console.error('Failed to upload biometric', error);
      return fail('Failed to upload biometric for patient!');
    }
    createToast({ message: 'Successfully uploaded biometric for patient!', variant: 'success' });
  };

  return (
    <Form<BiometricFormValues>
      id="scan-session-biometrics-form"
      schema={biometricFormSchema}
      defaultValues={remembered}
      onSubmit={upload}
      className="flex w-full flex-col gap-4 p-4"
      render={({ form }) => {
        const busy = form.formState.isSubmitting;
        const inputsDisabled = busy || !patient_id;
        const type = form.watch('biometric_type');
        const custom = form.watch('custom_time') === true;
        return (
          <>
            <FormControl<BiometricFormValues>
              label="Manual Biometric Upload"
              id="biometric_type"
              control={form.control}
              input={({ field, id }) => (
                <Select
                  id={id}
                  aria-labelledby={`${id}-label`}
                  options={options}
                  disabled={inputsDisabled}
                  defaultValue={typeof field.value === 'string' ? field.value : undefined}
                  placeholder="Select a biometric type"
                  dropdownMenuTitle="Select a biometric type"
                  onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : undefined)}
                />
              )}
            />
            {type !== undefined && (
              <FormControl<BiometricFormValues>
                label="Heart Rate (bpm)"
                id="value"
                control={form.control}
                required={false}
                description="Enter the patient's heart rate in beats-per-minute."
                input={({ field, id }) => (
                  <NumberInput
                    id={id}
                    name={field.name}
                    inputMode="decimal"
                    disabled={inputsDisabled}
                    defaultValue={field.value === undefined ? '' : String(field.value)}
                    onChangeText={field.onChange}
                    onBlur={field.onBlur}
                  />
                )}
              />
            )}
            <FormControl<BiometricFormValues>
              label="Custom Measurement Time?"
              id="custom_time"
              control={form.control}
              required={false}
              description="Check this to select a measurement time. Otherwise, the time will default to the current timestamp."
              input={({ field, id }) => (
                <Switch id={id} value={field.value === true} onChange={field.onChange} disabled={inputsDisabled} />
              )}
            />
            {custom && (
              <FormControl<BiometricFormValues>
                label="Measurement Time"
                id="measurement_time"
                control={form.control}
                required={false}
                description="Input a custom measurement time (if this biometric was not measured right now)"
                input={({ field, id }) => (
                  <DateInput id={id} type="datetime" disabled={inputsDisabled} onSelectedDateChange={field.onChange} onBlur={field.onBlur} />
                )}
              />
            )}
            <Button
              submit
              variant="solid"
              colorScheme="create"
              icon="analytics"
              label="Upload biometric"
              loading={busy}
              disabled={busy || !patient_id || !clinic_id || type === undefined}
            />
          </>
        );
      }}
    />
  );
}
