import { clsx } from 'clsx';

/**
 * Joins class names with one blank, skipping absent and empty ones. Nothing is
 * dropped or merged: when two classes set the same property, the style sheet's
 * order decides, as the component kit expects.
 */
export function cn(...classNames: Array<string | null | undefined | false>): string {
  return clsx(classNames);
}
