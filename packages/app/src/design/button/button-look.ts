import { getThemeColor } from '@quorvane/theme';

export type ButtonVariant = 'solid' | 'outline' | 'ghost';
export type ButtonColorScheme = 'primary' | 'secondary' | 'tertiary' | 'destructive' | 'create';

export const variants: readonly ButtonColorScheme[] = ['primary', 'secondary', 'tertiary', 'destructive', 'create'];
export const buttonVariants: readonly ButtonVariant[] = ['solid', 'outline', 'ghost'];

// Spelled out in full so the styling system finds every class.
const SCHEMES: Record<ButtonColorScheme, { theme: string; solid: string; outline: string; ghost: string }> = {
  primary: { theme: 'primary', solid: 'bg-primary', outline: 'border-primary text-primary', ghost: 'text-primary' },
  secondary: { theme: 'secondary', solid: 'bg-secondary', outline: 'border-secondary text-secondary', ghost: 'text-secondary' },
  tertiary: { theme: 'tertiary', solid: 'bg-tertiary', outline: 'border-tertiary text-tertiary', ghost: 'text-tertiary' },
  destructive: { theme: 'negative', solid: 'bg-negative', outline: 'border-negative text-negative', ghost: 'text-negative' },
  create: { theme: 'positive', solid: 'bg-positive', outline: 'border-positive text-positive', ghost: 'text-positive' },
};

const VARIANTS: Record<ButtonVariant, string> = {
  solid: 'disabled:opacity-50',
  // A disabled button of any kind is faded, or a read-only screen's controls would look pressable.
  outline: 'border bg-transparent hover:bg-black/5 active:bg-black/10 disabled:opacity-50 disabled:hover:bg-transparent disabled:active:bg-transparent',
  ghost: 'bg-transparent hover:bg-black/5 active:bg-black/10 disabled:opacity-50 disabled:hover:bg-transparent disabled:active:bg-transparent',
};

/**
 * The label of a solid button: white, but navy on the light blue, where white
 * reads at 1.8:1 and the button looks disabled.
 */
const SOLID_LABEL: Record<ButtonColorScheme, { className: string; color: string }> = {
  primary: { className: 'text-white', color: 'white' },
  secondary: { className: 'text-tertiary', color: getThemeColor('tertiary') },
  tertiary: { className: 'text-white', color: 'white' },
  destructive: { className: 'text-white', color: 'white' },
  create: { className: 'text-white', color: 'white' },
};

export interface ButtonLook {
  className: string;
  /** The colour of the label, icon and spinner. */
  contentColor: string;
}

export function buttonLook(variant: ButtonVariant, colorScheme: ButtonColorScheme): ButtonLook {
  if (!(variant in VARIANTS)) throw new Error(`Unknown button variant: ${String(variant)}`);
  const scheme = SCHEMES[colorScheme] ?? SCHEMES.primary;
  const label = SOLID_LABEL[colorScheme] ?? SOLID_LABEL.primary;
  return {
    className: `${VARIANTS[variant]} ${scheme[variant]}${variant === 'solid' ? ` ${label.className}` : ''}`,
    contentColor: variant === 'solid' ? label.color : getThemeColor(scheme.theme),
  };
}
