export * from './bridge';
export * from './shellApi';
