// The toast variants live with the toasts facility; the kit shows the same list.
export { getToastVariantClasses, variants, type ToastVariant } from '../../contexts/toasts/toastVariants';
