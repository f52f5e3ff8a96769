import { useImperativeHandle, type Ref } from 'react';
import { cn } from '../../utils/cn';

export interface SwitchProps {
  id: string;
  value: boolean;
  onChange: (value: boolean) => void;
  disabled?: boolean;
  className?: string;
  ref?: Ref<{ value: () => boolean }>;
}

/**
 * A button with the switch role. Our own rather than a library's: a library
 * switch inside a form adds a hidden input sized from the button, and reading
 * that size forces a layout of the whole page in the middle of its first
 * drawing, once per switch.
 */
export function Switch({ id, value, onChange, disabled, className, ref }: SwitchProps) {
  useImperativeHandle(ref, () => ({ value: () => value }));
  const state = value ? 'checked' : 'unchecked';
  return (
    <button
      type="button"
      role="switch"
      id={id}
      aria-checked={value}
      data-state={state}
      data-disabled={disabled ? '' : undefined}
      disabled={disabled}
      onClick={() => onChange(!value)}
      className={cn(
        'relative h-[24px] w-[44px] rounded-full bg-[#D1D5DB] transition-colors data-[state=checked]:bg-primary disabled:cursor-not-allowed disabled:opacity-50',
        className,
      )}
    >
      <span
        data-state={state}
        className="pointer-events-none block h-[20px] w-[20px] translate-x-[2px] rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[22px]"
      />
    </button>
  );
}
