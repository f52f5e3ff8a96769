import * as RadixSwitch from '@radix-ui/react-switch';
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

export function Switch({ id, value, onChange, disabled, className, ref }: SwitchProps) {
  useImperativeHandle(ref, () => ({ value: () => value }));
  return (
    <RadixSwitch.Root
      id={id}
      checked={value}
      onCheckedChange={onChange}
      disabled={disabled}
      className={cn(
        'relative h-[24px] w-[44px] rounded-full bg-[#D1D5DB] transition-colors data-[state=checked]:bg-primary disabled:cursor-not-allowed disabled:opacity-50',
        className,
      )}
    >
      <RadixSwitch.Thumb className="block h-[20px] w-[20px] translate-x-[2px] rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[22px]" />
    </RadixSwitch.Root>
  );
}
