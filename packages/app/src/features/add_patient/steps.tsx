import { activityLevelSelectOptions, selectAllergiesOptions, selectMissingOrgansOptions } from '@quorvane/common';
import type { Ref } from 'react';
import type { DefaultValues, FieldValues } from 'react-hook-form';
import { useToast } from '../../contexts/toasts';
import type { CardStepDefinition } from '../../design/stepper/CardStepper';
import type { StepState } from '../../design/stepper/card-stepper-reducer';
import { Form, type FormRef } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { DateInput } from '../../design/inputs/date-input';
import { NumberInput } from '../../design/inputs/NumberInput';
import { Select, type SelectSelection } from '../../design/inputs/Select';
import { Switch } from '../../design/inputs/Switch';
import { TextInput } from '../../design/inputs/TextInput';
import {
  accountInfoForm,
  healthInfoSchema,
  personalInfoSchema,
  type AccountInfo,
  type HealthInfo,
  type PersonalInfo,
} from './schemas';

const IMPLANTS_WARNING = 'DANGER: The scanning process could disrupt electrical implants. DO NOT PROCEED!!!';
const IMPLANTS_WARNING_MS = 10_000;

const sexOptions = [
  { label: 'Male', value: 'male', icon: 'male' },
  { label: 'Female', value: 'female', icon: 'female' },
];
const genderOptions = [...sexOptions, { label: 'Non-binary', value: 'non-binary' }];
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

interface StepFormProps<TValues extends FieldValues> {
  ref?: Ref<FormRef<TValues>>;
  savedState?: StepState;
}

// Fields a step held when the user left it win over the defaults: going Back
// and Next again keeps everything typed, chosen and switched.
const restored = <TValues extends FieldValues>(defaults: DefaultValues<TValues>, savedState?: StepState) =>
  ({ ...defaults, ...savedState }) as DefaultValues<TValues>;

const asDate = (value: unknown) => (value instanceof Date ? value : undefined);

function PersonalInfoForm({ ref, savedState }: StepFormProps<PersonalInfo>) {
  return (
    <Form<PersonalInfo>
      id="patient-personal-info-form"
      ref={ref}
      schema={personalInfoSchema}
      // No date of birth until one is picked: an untouched field asks for one.
      defaultValues={restored<PersonalInfo>({ firstName: '', lastName: '' }, savedState)}
      onSubmit={() => {}}
      render={({ form }) => (
        <>
          <FormControl label="First Name" id="firstName" control={form.control}
            input={({ field, id }) => <TextInput id={id} defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
          <FormControl label="Last Name" id="lastName" control={form.control}
            input={({ field, id }) => <TextInput id={id} defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
          <FormControl label="Date of Birth" id="dob" control={form.control}
            input={({ field, id }) => <DateInput id={id} defaultValue={asDate(field.value)} onSelectedDateChange={field.onChange} onBlur={field.onBlur} />} />
          <FormControl label="Sex (at birth)" id="sex" control={form.control}
            description="Select what gender you were assigned at birth. This will be used in our biological age models."
            input={({ field, id }) => <Select id={id} options={sexOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          <FormControl label="Gender Identity" id="gender" control={form.control}
            description="Select which gender you most align with. This will be used to display representative avatars within the application."
            input={({ field, id }) => <Select id={id} options={genderOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
        </>
      )}
    />
  );
}

function HealthInfoForm({ ref, savedState }: StepFormProps<HealthInfo>) {
  const { createToast } = useToast();
  return (
    <Form<HealthInfo>
      id="patient-health-info-form"
      ref={ref}
      schema={healthInfoSchema}
      defaultValues={restored<HealthInfo>({
        weight: '', weight_units: 'kg', height: '', height_units: 'cm',
        has_missing_organs: [], has_allergies: [], has_electrical_implants: false,
      }, savedState)}
      onSubmit={() => {}}
      render={({ form }) => (
        <>
          <FormControl label="What is your weight?" id="weight" control={form.control}
            description="Please enter your weight (select units below)."
            input={({ field, id }) => <NumberInput id={id} inputMode="decimal" defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
          {/* The select shows the unit the field already holds, so what is sent is what is seen. */}
          <FormControl label="Weight Units" id="weight_units" control={form.control}
            description="Please select what units you are entering the patient's weight in."
            input={({ field, id }) => <Select id={id} options={weightUnitOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          <FormControl label="What is your height?" id="height" control={form.control}
            description="Please enter your height (select units below)."
            input={({ field, id }) => <NumberInput id={id} inputMode="decimal" defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />} />
          <FormControl label="Height Units" id="height_units" control={form.control}
            description="Please select what units you are entering the patient's height in."
            input={({ field, id }) => <Select id={id} options={heightUnitOptions} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          <FormControl label="How would you describe your activity level?" id="activity_level" control={form.control}
            input={({ field, id }) => <Select id={id} options={[...activityLevelSelectOptions]} defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(single(value))} />} />
          <FormControl label="Have you had any organs removed?" id="has_missing_organs" control={form.control}
            description="Please indicate if the patient has had any organs removed (or are in a near non-functional state)."
            input={({ field, id }) => (
              <Select id={id} multiple options={selectMissingOrgansOptions} dropdownMenuTitle="Select Missing Organs"
                defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(many(value))} />
            )} />
          <FormControl label="Do you have any allergies?" id="has_allergies" control={form.control}
            input={({ field, id }) => (
              <Select id={id} multiple options={selectAllergiesOptions} dropdownMenuTitle="Select Allergies"
                defaultValue={asSelection(field.value)} onSelect={(value) => field.onChange(many(value))} />
            )} />
          <FormControl label="Do you have any electrical implants?" id="has_electrical_implants" control={form.control}
            description="Please indicate if the patient has any electrical implants. Patients with a pacemaker or other electrical implants should not be scanned!"
            input={({ field, id }) => (
              <Switch id={id} value={field.value === true} onChange={(on) => {
                if (on) createToast({ message: IMPLANTS_WARNING, variant: 'failure', duration: IMPLANTS_WARNING_MS });
                field.onChange(on);
              }} />
            )} />
        </>
      )}
    />
  );
}

function AccountInfoFormPanel({ ref, savedState }: StepFormProps<AccountInfo>) {
  return (
    <Form<AccountInfo>
      id="patient-account-info-form"
      ref={ref}
      schema={accountInfoForm}
      defaultValues={restored<AccountInfo>({ email: '' }, savedState)}
      onSubmit={() => {}}
      render={({ form }) => (
        <>
          <FormControl label="Patient Email" id="email" control={form.control}
            input={({ field, id }) => (
              <TextInput id={id} inputMode="email" placeholder="name@example.com" defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />
            )} />
          <p className="text-[12px] text-gray-500">
            Patients can see these results when they log in with one of these methods. Please see our privacy policy for
            details on how patient data may be used.
          </p>
        </>
      )}
    />
  );
}

type PanelProps = { ref?: Ref<FormRef<any>>; savedState?: StepState }; // eslint-disable-line @typescript-eslint/no-explicit-any

export const addPatientSteps: CardStepDefinition[] = [
  {
    title: 'Personal Information',
    subTitle: 'Let us know a bit about you!',
    activeStepContent: 'Let us know a bit about you!',
    activeStepPanelContent: ({ ref, savedState }: PanelProps) => <PersonalInfoForm ref={ref} savedState={savedState} />,
  },
  {
    title: 'Health Information',
    subTitle: 'Understanding your basic medical history.',
    activeStepContent: 'Please provide some basics about your health',
    activeStepPanelContent: ({ ref, savedState }: PanelProps) => <HealthInfoForm ref={ref} savedState={savedState} />,
  },
  {
    title: 'Account Information',
    subTitle: 'To provide updates and access to your data.',
    activeStepContent: 'Let us check if this user already has a quorvane account',
    activeStepPanelContent: ({ ref, savedState }: PanelProps) => <AccountInfoFormPanel ref={ref} savedState={savedState} />,
  },
];
