export * from './date-input.web';
