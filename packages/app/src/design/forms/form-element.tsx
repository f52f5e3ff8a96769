export * from './form-element.web';
