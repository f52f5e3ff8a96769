import { useToast } from '../../contexts/toasts';
import { getFrontendEnvironmentType } from '../../utils/appEnv';
import { openExternalURL } from '../external';
import { InAppLink } from '../navigation';
import { useWindowWidth } from '../useWindowWidth';

export interface HugeStyledLinkProps {
  label: string;
  href: string;
  nativeOnly?: boolean;
  imageHref: string;
  actualImageWidth: number;
  actualImageHeight: number;
}

const IMAGE_WIDTH = 225;

/** The tile's widest size for a window of the given width. */
export function hugeStyledLinkMaxWidth(windowWidth: number): number {
  if (windowWidth > 1024) return windowWidth / 2 - 20;
  if (windowWidth > 768) return windowWidth / 2 - 10;
  return IMAGE_WIDTH + 20;
}

const isExternal = (href: string) => href.startsWith('https://') || href.startsWith('mailto:');

const TILE_CLASS_NAME =
  'flex flex-grow flex-col items-center gap-2 rounded-[8px] border border-black p-6 outline-none ' +
  'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-[rgba(59,130,246,0.5)] ' +
  'shadow-[0_3px_4px_rgba(128,128,128,0.5)] transition-transform duration-150 ' +
  'hover:scale-105 active:translate-y-[2px] active:scale-95';

export function HugeStyledLink({ label, href, nativeOnly, imageHref, actualImageWidth, actualImageHeight }: HugeStyledLinkProps) {
  const { createToast } = useToast();
  const windowWidth = useWindowWidth();
  if (nativeOnly && getFrontendEnvironmentType() !== 'native') return null;
  const content = (
    <>
      <img src={imageHref} alt={label} width={IMAGE_WIDTH} height={(actualImageHeight * IMAGE_WIDTH) / actualImageWidth} />
      <span className="font-bold">{label}</span>
    </>
  );
  const style = { maxWidth: hugeStyledLinkMaxWidth(windowWidth) };
  if (isExternal(href)) {
    return (
      <button type="button" className={TILE_CLASS_NAME} style={style} onClick={() => void openExternalURL(href, createToast)}>
        {content}
      </button>
    );
  }
  return (
    <InAppLink href={href} className={TILE_CLASS_NAME} style={style}>
      {content}
    </InAppLink>
  );
}
