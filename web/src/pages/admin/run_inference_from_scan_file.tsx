export { RunInferenceFromScanFileScreen as default } from '@quorvane/app/features/age_inference/RunInferenceFromScanFileScreen.tsx';
