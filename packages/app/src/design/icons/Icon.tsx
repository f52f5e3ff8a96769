import type { CSSProperties } from 'react';
import { getThemeColor } from '@quorvane/theme';
import { cn } from '../../utils/cn';
import { ICON_FONT_FAMILY, iconCodePoint } from './glyph-names';

export interface IconProps {
  /** A glyph name of the icon font; an unknown name shows the fallback glyph. */
  name: string;
  size?: number;
  /** A theme colour name or any CSS colour. */
  color?: string;
  className?: string;
  style?: CSSProperties;
}

export function Icon({ name, size = 30, color = 'black', className, style }: IconProps) {
  return (
    <span
      aria-hidden="true"
      data-icon={name}
      className={cn('inline-block shrink-0 select-none text-center not-italic', className)}
      style={{
        fontFamily: ICON_FONT_FAMILY,
        fontSize: size,
        lineHeight: 1,
        width: size,
        height: size,
        fontWeight: 'normal',
        color: getThemeColor(color),
        ...style,
      }}
    >
      {String.fromCodePoint(iconCodePoint(name))}
    </span>
  );
}
