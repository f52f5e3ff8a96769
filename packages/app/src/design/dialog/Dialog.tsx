export * from './Dialog.web';
