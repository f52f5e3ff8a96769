export * from './BatchDownloader';
export * from './BiologicalAgeInferenceClient';
export * from './BiologicalAgeInferenceClientProvider';
export * from './inferenceServerUrl';
export * from './schemas';
