export {
  authScopes,
  authScopeSchema,
  accessTokenScopeSetSchema,
  getAllScopes,
  SIGN_IN_SCOPES,
  type AuthScope,
} from './scopes';
export type { UserData } from './user_data';
export {
  procedureCatalogue,
  procedurePaths,
  requiredScopesOf,
  userDataSchema,
  legacyUserDataSchema,
  DEFAULT_SESSION_PROFILE_NAME,
  type LegacyUserData,
  type ProcedureCatalogue,
  type ProcedureDefinition,
  type ProcedureKind,
  type ProcedurePath,
  type ProcedureInput,
  type ParsedProcedureInput,
  type ProcedureResult,
} from './catalogue';
export type {
  QuorvaneCallContext,
  QuorvaneCallOptions,
  QuorvaneProcedureProxy,
} from './procedure_proxy';
export {
  acquireAccessToken,
  getAuthorizationParams,
  type AcquireAccessTokenOptions,
  type QuorvaneAuthorizationParams,
  type TRPCAuthSession,
} from './access_token';
export { getQuorvaneApiAudience } from './build_settings';
export {
  Quorvane_tRPC_Client,
  MAX_URL_LENGTH,
  TRPC_PATH,
  API_CALL_TIME_LIMIT_MS,
  type QuorvaneTRPCClientOptions,
  type HeadersRequest,
} from './client';
export {
  TRPC_Provider,
  TRPC_Context,
  useTRPC,
  type Quorvane_tRPC_Context,
  type TRPC_ProviderProps,
} from './provider';
