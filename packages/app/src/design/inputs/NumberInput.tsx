import { useImperativeHandle, useRef, type Ref } from 'react';
import { TextInput, type TextInputProps, type TextInputRef } from './TextInput';

export interface NumberInputRef {
  value: () => number;
  focus: () => void;
}

export interface NumberInputProps extends Omit<TextInputProps, 'password' | 'inputMode' | 'ref'> {
  inputMode: 'numeric' | 'decimal';
  ref?: Ref<NumberInputRef>;
}

const LEADING_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)/;

/** The decimal number the text begins with ("12abc" gives 12, "3.5 kg" 3.5), else NaN. */
export function parseLeadingNumber(text: string): number {
  try {
    const match = LEADING_NUMBER.exec(text);
    return match ? Number.parseFloat(match[0]) : Number.NaN;
  } catch (error) {
    console.error('Failed to read a number from the input', error);
    return Number.NaN;
  }
}

export function NumberInput({ ref, ...props }: NumberInputProps) {
  const text = useRef<TextInputRef>(null);
  useImperativeHandle(ref, () => ({
    value: () => parseLeadingNumber(text.current?.value() ?? ''),
    focus: () => text.current?.focus(),
  }));
  return <TextInput ref={text} {...props} />;
}
