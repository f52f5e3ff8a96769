import { z } from 'zod';
import { isDevelopmentBuild } from '../../utils/buildSettings';
import {
  ageInferenceModelDefinitionSchema,
  runAgeInferenceOperationResponseSchema,
  type IAgeInferenceModelDefinition,
  type IRunAgeInferenceOperationRequest,
  type IRunAgeInferenceOperationResponse,
} from './schemas';

export const INFERENCE_MODELS_PATH = '/api/models';
export const INFERENCE_RUN_PATH = '/api/inference';

export interface IBiologicalAgeInferenceClientOptions {
  /** Scheme and host, no trailing "/". */
  inference_server_url: string;
  getListModelsAuthToken: () => Promise<string>;
  getUseModelInferenceAuthToken: () => Promise<string>;
}

const modelListSchema = z.array(ageInferenceModelDefinitionSchema);

/**
 * Bearer tokens must never travel in the clear: outside development builds
 * the service is reached over HTTPS only.
 */
function assertSecureServiceUrl(url: string): void {
  if (!url.startsWith('https://') && !isDevelopmentBuild()) {
    throw new Error('Inference server URL must be HTTPS in production');
  }
}

/** Client of the biological-age inference service. */
export class BiologicalAgeInferenceClient {
  private readonly options: IBiologicalAgeInferenceClientOptions;

  constructor(options: IBiologicalAgeInferenceClientOptions) {
    this.options = options;
  }

  async listInferenceModels(): Promise<IAgeInferenceModelDefinition[]> {
    assertSecureServiceUrl(this.options.inference_server_url);
    const token = await this.options.getListModelsAuthToken();
    const response = await fetch(`${this.options.inference_server_url}${INFERENCE_MODELS_PATH}`, {
      method: 'GET',
      headers: { Authorization: `Bearer ${token}` },
    });
    if (!response.ok) {
      throw new Error(`Failed to fetch inference models: ${response.status} ${response.statusText}`);
    }
    const parsed = modelListSchema.safeParse(await response.json());
    if (!parsed.success) {
      throw new Error(`Invalid response format from inference models: ${parsed.error.message}`);
    }
    return parsed.data;
  }

  async inferBiologicalAge({
    model_name,
    model_version,
    scan,
  }: IRunAgeInferenceOperationRequest): Promise<IRunAgeInferenceOperationResponse> {
    assertSecureServiceUrl(this.options.inference_server_url);
    const token = await this.options.getUseModelInferenceAuthToken();
    const response = await fetch(`${this.options.inference_server_url}${INFERENCE_RUN_PATH}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ model_name, model_version, scan }),
    });
    if (!response.ok) {
      throw new Error(`Failed to run age inference: ${response.status} ${response.statusText}`);
    }
    const parsed = runAgeInferenceOperationResponseSchema.safeParse(await response.json());
    if (!parsed.success) {
      throw new Error(`Invalid response format from age inference: ${parsed.error.message}`);
    }
    return parsed.data;
  }
}
