import { getThemeColor } from '@quorvane/theme';
import { cn } from '../../utils/cn';
import { Icon } from '../icons/Icon';

export const alert_variants = ['error', 'warning', 'info', 'success'] as const;
export type AlertVariant = (typeof alert_variants)[number];

export interface AlertProps {
  variant: AlertVariant;
  message: string;
  title?: string;
  containerClassName?: string;
}

const ALERT_LOOK: Record<AlertVariant, { box: string; textColor: string; glyph: string }> = {
  error: { box: 'border-white bg-negative text-white', textColor: 'white', glyph: 'alert-circle' },
  warning: { box: 'border-[#EAB308] bg-[#FEF9C3] text-black', textColor: 'black', glyph: 'warning-outline' },
  info: { box: 'border-primary bg-primary-light text-white', textColor: 'white', glyph: 'information-circle' },
  success: { box: 'border-positive bg-positive-light text-white', textColor: 'white', glyph: 'checkmark-circle' },
};

export function Alert({ variant, message, title, containerClassName }: AlertProps) {
  const look = ALERT_LOOK[variant];
  return (
    <div
      role="alert"
      className={cn('flex flex-row items-center gap-2 rounded-[6px] border-2 p-2', look.box, containerClassName)}
    >
      <Icon name={look.glyph} size={48} color={getThemeColor(look.textColor)} />
      <div className="flex max-w-[80%] flex-col">
        {title !== undefined && <span className="font-bold">{title}</span>}
        <span className="text-[14px]">{message}</span>
      </div>
    </div>
  );
}
