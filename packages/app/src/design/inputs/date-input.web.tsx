import { cn } from '../../utils/cn';
import { inputRowClassName } from './TextInput';
import { dateFromInputValue, inputValueFromDate, type DateInputType } from './date-value';

export interface DateInputProps {
  id: string;
  type?: DateInputType;
  onSelectedDateChange?: (date: Date) => void;
  onBlur?: () => void;
  disabled?: boolean;
  /** The date the field shows at first (a form's saved value); later changes are ignored. */
  defaultValue?: Date;
}

export function DateInput({ id, type = 'date', onSelectedDateChange, onBlur, disabled, defaultValue }: DateInputProps) {
  return (
    <div
      className={cn(
        inputRowClassName,
        'px-1 focus-within:ring-2 focus-within:ring-[rgba(59,130,246,0.5)]',
        disabled ? 'cursor-not-allowed bg-[#F3F4F6]' : 'bg-white',
      )}
    >
      <input
        id={id}
        type={type === 'datetime' ? 'datetime-local' : 'date'}
        disabled={disabled}
        defaultValue={defaultValue === undefined ? undefined : inputValueFromDate(type, defaultValue)}
        onBlur={() => onBlur?.()}
        onChange={(event) => onSelectedDateChange?.(dateFromInputValue(type, event.target.value))}
        className={cn('w-full border-none bg-transparent px-1 outline-none', disabled && 'opacity-50')}
      />
    </div>
  );
}
