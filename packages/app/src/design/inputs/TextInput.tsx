import { useImperativeHandle, useRef, useState, type HTMLAttributes, type Ref } from 'react';
import { cn } from '../../utils/cn';
import { Icon } from '../icons/Icon';

export interface TextInputRef {
  value: () => string;
  focus: () => void;
}

export interface TextInputProps {
  id: string;
  name?: string;
  placeholder?: string;
  password?: boolean;
  disabled?: boolean;
  multiline?: boolean;
  onChangeText?: (text: string) => void;
  onBlur?: () => void;
  iconLeft?: string;
  inputMode?: HTMLAttributes<HTMLInputElement>['inputMode'];
  defaultValue?: string;
  containerClassName?: string;
  inputClassName?: string;
  /** The field's name for a field with no label of its own beside it. */
  'aria-label'?: string;
  ref?: Ref<TextInputRef>;
}

// Without a background of its own: a disabled field's grey and an enabled
// field's white are chosen apart, since two background classes side by side
// are settled by the style sheet's order, not by the order they are given in.
// Every field kind (text, number, date, select) is one height.
export const inputRowClassName = 'flex min-h-[40px] flex-row items-center rounded-[6px] border border-black';

export function TextInput({
  id, name, placeholder, password = false, disabled = false, multiline = false, onChangeText, onBlur, iconLeft,
  inputMode = 'text', defaultValue, containerClassName, inputClassName, 'aria-label': ariaLabel, ref,
}: TextInputProps) {
  // The field owns its text from the first drawing; later defaults are ignored.
  const [text, setText] = useState(defaultValue ?? '');
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => ({
    value: () => text,
    focus: () => {
      try {
        field.current!.focus();
      } catch (error) {
        console.warn('Error focusing input: ', error);
      }
    },
  }));
  const change = (value: string) => {
    setText(value);
    onChangeText?.(value);
  };
  const fieldProps = {
    id,
    name,
    placeholder,
    disabled,
    'aria-disabled': disabled || undefined,
    'aria-label': ariaLabel,
    readOnly: disabled,
    inputMode,
    value: text,
    onBlur: () => onBlur?.(),
    className: cn(
      'w-full border-none bg-transparent outline-none placeholder:italic placeholder:text-[#9CA3AF]',
      disabled ? 'cursor-not-allowed' : 'cursor-text',
      inputClassName,
    ),
  };
  return (
    <div
      className={cn(
        inputRowClassName,
        'gap-1 px-1 focus-within:ring-2 focus-within:ring-[rgba(59,130,246,0.5)]',
        disabled ? 'bg-[#F3F4F6] opacity-50' : 'bg-white',
        containerClassName,
      )}
    >
      {iconLeft !== undefined && <Icon name={iconLeft} size={24} color="black" />}
      {multiline ? (
        <textarea ref={field} {...fieldProps} onChange={(event) => change(event.target.value)} />
      ) : (
        <input ref={field} type={password ? 'password' : 'text'} {...fieldProps} onChange={(event) => change(event.target.value)} />
      )}
    </div>
  );
}
