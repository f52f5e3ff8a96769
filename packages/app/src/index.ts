export * from './contexts/toasts';
export * from './native';
export * from './utils/appEnv';
export * from './utils/buildSettings';
export * from './utils/cn';
export * from './utils/theme';
