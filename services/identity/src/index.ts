export * from './config';
export * from './scopes';
export * from './users';
export { createIdentityProvider, generateSigningKey } from './provider';
export { startIdentityServer, type RunningIdentityServer } from './server';
