export * from './ToastsContext';
export * from './toastVariants';
