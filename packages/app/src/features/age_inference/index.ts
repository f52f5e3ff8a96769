export {
  BiologicalAgeInferenceComponent, BiologicalAgeInferenceTileComponent, sessionScanOptionLabel,
} from './BiologicalAgeInferenceComponent';
export { RunInferenceFromScanFileScreen } from './RunInferenceFromScanFileScreen';
export {
  AGE_INFERENCE_MODELS_CACHE_KEY, SelectAgeInferenceModelInput, modelFromOptionValue, type ChosenAgeInferenceModel,
} from './SelectAgeInferenceModelInput';
export { useAgeInferenceRun, inferredAgeText } from './useAgeInferenceRun';
