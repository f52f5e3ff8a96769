import logoUrl from '../media/quorvane_themed_horizontal_logo.svg?url';

export const QUORVANE_LOGO_WIDTH = 1901;
export const QUORVANE_LOGO_HEIGHT = 425;
export const quorvaneLogoUrl = logoUrl;

export function QuorvaneLogo({ scale = 0.2, className }: { scale?: number; className?: string }) {
  return (
    <img
      src={logoUrl}
      alt="Quorvane Logo"
      className={className}
      width={QUORVANE_LOGO_WIDTH * scale}
      height={QUORVANE_LOGO_HEIGHT * scale}
      style={{ width: QUORVANE_LOGO_WIDTH * scale, height: QUORVANE_LOGO_HEIGHT * scale }}
    />
  );
}
