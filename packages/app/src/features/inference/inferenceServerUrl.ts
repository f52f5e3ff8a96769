import { getBuildSetting } from '../../utils/buildSettings';

/** The maker's inference service (a deployment setting). */
export const DEFAULT_BIOLOGICAL_AGE_INFERENCE_SERVER_URL = 'https://inference.quorvane.com';

export function getInferenceServerUrl(): string {
  const configured = getBuildSetting('NEXT_PUBLIC_BIOLOGICAL_AGE_INFERENCE_SERVER_URL');
  return configured === undefined || configured === '' ? DEFAULT_BIOLOGICAL_AGE_INFERENCE_SERVER_URL : configured;
}
