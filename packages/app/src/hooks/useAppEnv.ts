import { getFrontendEnvironmentType, type FrontendEnvironmentType } from '../utils/appEnv';

/** The build's environment for components; fails as getFrontendEnvironmentType does. */
export function useFrontendEnvironmentType(): FrontendEnvironmentType {
  return getFrontendEnvironmentType();
}

export const useAppEnv = useFrontendEnvironmentType;
