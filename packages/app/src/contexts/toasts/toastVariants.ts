export type ToastVariant = 'primary' | 'secondary' | 'tertiary' | 'failure' | 'success';

export const variants: readonly ToastVariant[] = ['primary', 'secondary', 'tertiary', 'failure', 'success'];

const containerClasses: Record<ToastVariant, string> = {
  primary: 'bg-primary',
  secondary: 'bg-secondary',
  tertiary: 'bg-tertiary',
  failure: 'bg-negative',
  success: 'bg-positive',
};

/** The toast's container background and label colour, joined by one blank: navy on the light blue, where white is faint. */
export function getToastVariantClasses(variant: ToastVariant): string {
  return `${containerClasses[variant]} ${variant === 'secondary' ? 'text-tertiary' : 'text-white'}`;
}
