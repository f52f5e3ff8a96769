import useSWR from 'swr';
import { Label } from '../../design/forms/label';
import { Spinner } from '../../design/feedback/Spinner';
import { Select, type SelectSelection } from '../../design/inputs/Select';
import { useBiologicalAgeInferenceClient, type IAgeInferenceModelDefinition } from '../inference';
import { failureMessage } from '../scan_session/reportError';

/** The model list is shared by every picker, on this page and the next. */
export const AGE_INFERENCE_MODELS_CACHE_KEY = '/api/age-inference-models';

/** The model a run uses: a picker hands on only its name and version. */
export type ChosenAgeInferenceModel = Pick<IAgeInferenceModelDefinition, 'model_name' | 'model_version'>;

const optionValue = (model: IAgeInferenceModelDefinition) => `${model.model_name}|${model.model_version}`;

/** Reads a chosen option back into a model; a name or version holding "|" cannot be told apart, so it is refused. */
export function modelFromOptionValue(value: string): ChosenAgeInferenceModel {
  const parts = value.trim().split('|');
  if (parts.length !== 2 || parts.some((part) => part === '')) throw new Error('Expected 2 parts to model ID!');
  return { model_name: parts[0], model_version: parts[1] };
}

export interface SelectAgeInferenceModelInputProps {
  onModelChange: (model: ChosenAgeInferenceModel | undefined) => void;
}

const FIELD_ID = 'select-age-inference-model';

export function SelectAgeInferenceModelInput({ onModelChange }: SelectAgeInferenceModelInputProps) {
  const client = useBiologicalAgeInferenceClient();
  const { data: models, error, isLoading } = useSWR(AGE_INFERENCE_MODELS_CACHE_KEY, async () => {
    if (!client) throw new Error('BiologicalAgeInferenceClient is not available in context!');
    return client.listInferenceModels();
  });

  const choose = (selection: SelectSelection) => {
    if (typeof selection !== 'string') {
      onModelChange(undefined);
      return;
    }
    onModelChange(modelFromOptionValue(selection));
  };

  let content;
  if (error !== undefined) {
    content = <p role="alert">{`Error loading inference models: ${failureMessage(error) || 'Unknown error'}`}</p>;
  } else if (models === undefined && isLoading) {
    content = <Spinner />;
  } else if (!models || models.length === 0) {
    content = <p>No age inference models available.</p>;
  } else {
    content = (
      <>
        <Label id={FIELD_ID} label="Select Age Inference Model:" />
        <Select
          id={FIELD_ID}
          aria-labelledby={`${FIELD_ID}-label`}
          options={models.map((model) => ({ value: optionValue(model), label: `${model.model_name} (${model.model_version})` }))}
          dropdownMenuTitle="Select Inference Model"
          placeholder="Select a model"
          disabled={isLoading}
          onSelect={choose}
        />
      </>
    );
  }
  return <div className="flex flex-row flex-wrap items-center justify-center gap-2">{content}</div>;
}
