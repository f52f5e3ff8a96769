export * from './table-elements.web';
