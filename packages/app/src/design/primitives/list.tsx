export * from './list.web';
