export * from './logo.web';
