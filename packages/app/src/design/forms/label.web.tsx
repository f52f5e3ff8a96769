import { cn } from '../../utils/cn';

export interface LabelProps {
  label: string;
  /** The field's id. */
  id: string;
  className?: string;
}

export function Label({ label, id, className }: LabelProps) {
  return (
    <label htmlFor={id} id={`${id}-label`} className={cn('text-[14px] font-semibold', className)}>
      {label}
    </label>
  );
}
