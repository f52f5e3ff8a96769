import { cn } from '../../utils/cn';
import { dateFromInputValue, type DateInputType } from './date-value';

export interface DateInputProps {
  id: string;
  type?: DateInputType;
  onSelectedDateChange?: (date: Date) => void;
  onBlur?: () => void;
  disabled?: boolean;
}

export function DateInput({ id, type = 'date', onSelectedDateChange, onBlur, disabled }: DateInputProps) {
  return (
    <div
      className={cn(
        'flex flex-row items-center rounded-[6px] border border-black px-1',
        disabled ? 'cursor-not-allowed bg-[#F3F4F6]' : 'bg-white',
      )}
    >
      <input
        id={id}
        type={type === 'datetime' ? 'datetime-local' : 'date'}
        disabled={disabled}
        onBlur={() => onBlur?.()}
        onChange={(event) => onSelectedDateChange?.(dateFromInputValue(type, event.target.value))}
        className={cn('w-full border-none bg-transparent p-1 outline-none', disabled && 'opacity-50')}
      />
    </div>
  );
}
