export * from './label.web';
