export * from './bridge';
export * from './shellApi';
export * from './fakeBridge';
