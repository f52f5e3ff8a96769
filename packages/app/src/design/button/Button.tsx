import { captureException } from '@sentry/react';
import { useEffect, useRef, useState, type ComponentProps, type MouseEvent, type ReactNode, type RefObject } from 'react';
import { getFrontendEnvironmentType } from '../../utils/appEnv';
import { cn } from '../../utils/cn';
import { Spinner } from '../feedback/Spinner';
import { useFormSubmitContext } from '../forms/submit-context';
import { Icon } from '../icons/Icon';
import { InAppLink } from '../navigation';
import { buttonLook, type ButtonColorScheme, type ButtonVariant } from './button-look';

export { variants, type ButtonColorScheme, type ButtonVariant } from './button-look';

export interface ButtonProps extends Omit<ComponentProps<'button'>, 'children' | 'type' | 'onClick'> {
  label?: string;
  icon?: string;
  children?: ReactNode;
  variant?: ButtonVariant;
  colorScheme?: ButtonColorScheme;
  width?: number | string;
  height?: number | string;
  /** May return a promise: the button stays busy, and takes no press, until it settles. */
  onPress?: () => unknown;
  href?: string;
  submit?: boolean;
  disabled?: boolean;
  loading?: boolean;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
}

const BASE = 'relative flex flex-row items-center justify-center gap-1 rounded-[4px] p-2 transition-colors [&_*]:pointer-events-none';

function checkContent(children: ReactNode, label?: string, icon?: string) {
  const hasChildren = children !== undefined && children !== null && children !== false;
  if (hasChildren && (label !== undefined || icon !== undefined)) {
    throw new Error('Button takes either children or a label and/or icon, but not both');
  }
  if (!hasChildren && label === undefined && icon === undefined) {
    throw new Error('Button must have either a label or an icon');
  }
}

function isLinkEnvironment(): boolean {
  const environment = getFrontendEnvironmentType();
  return environment === 'web' || environment === 'native';
}

/**
 * Grows its content in when it replaces other content, but not on the first
 * drawing. It is keyed by the content it holds, so it mounts once per change:
 * the animation belongs to the mount, never to a later re-render.
 */
function GrowIn({ animate, box, children }: { animate: boolean; box: RefObject<HTMLSpanElement | null>; children: ReactNode }) {
  const animateOnMount = useRef(animate);
  useEffect(() => {
    if (animateOnMount.current && typeof box.current?.animate === 'function') {
      box.current.animate([{ transform: 'scale(0)', opacity: 0 }, { transform: 'scale(1)', opacity: 1 }], { duration: 150 });
    }
  }, [box]);
  return (
    <span ref={box} className="flex flex-row items-center justify-center gap-1">
      {children}
    </span>
  );
}

/**
 * Which of the two contents (busy or idle) is drawn: on a change, the content
 * on screen first shrinks and fades to nothing, and only then is replaced.
 */
function useShownBusy(busy: boolean, box: RefObject<HTMLSpanElement | null>): boolean {
  const [shown, setShown] = useState(busy);
  useEffect(() => {
    if (shown === busy) return;
    const element = box.current;
    if (!element || typeof element.animate !== 'function') {
      setShown(busy);
      return;
    }
    const leaving = element.animate([{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(0)', opacity: 0 }], {
      duration: 150,
      fill: 'forwards',
    });
    leaving.onfinish = () => setShown(busy);
    return () => {
      leaving.onfinish = null;
      leaving.cancel();
    };
  }, [busy, shown, box]);
  return shown;
}

export function Button(props: ButtonProps) {
  const {
    label, icon, children, variant = 'solid', colorScheme = 'primary', width, height, onPress, href, submit,
    disabled = false, loading = false, className, style, onClick, ...nativeProps
  } = props;
  checkContent(children, label, icon);
  const look = buttonLook(variant, colorScheme);
  const submitContext = useFormSubmitContext();
  const [pending, setPending] = useState(false);
  const running = useRef(false);
  const firstDrawing = useRef(true);
  const busy = loading || pending;
  const contentBox = useRef<HTMLSpanElement>(null);
  const shownBusy = useShownBusy(busy, contentBox);
  useEffect(() => {
    firstDrawing.current = false;
  }, []);

  const content = shownBusy ? (
    <Spinner size={24} color={look.contentColor} />
  ) : (
    children ?? (
      <>
        {icon !== undefined && <Icon name={icon} size={24} color={look.contentColor} />}
        {label !== undefined && <span style={{ color: look.contentColor }}>{label}</span>}
      </>
    )
  );
  const cursor = busy ? 'cursor-progress' : disabled ? 'cursor-not-allowed' : 'cursor-pointer';
  const classNames = cn(BASE, look.className, cursor, className);
  const sizeStyle = { width, height, ...style };
  const drawn = (
    <GrowIn key={shownBusy ? 'busy' : 'idle'} box={contentBox} animate={!firstDrawing.current}>
      {content}
    </GrowIn>
  );

  if (typeof href === 'string') {
    if (submit) throw new Error('Link button cannot also be a submit button');
    if (href === '') throw new Error('Link button must have a non-empty href');
    if (isLinkEnvironment()) {
      return (
        <InAppLink href={href} className={classNames} style={sizeStyle} aria-label={nativeProps['aria-label']} id={nativeProps.id}>
          {drawn}
        </InAppLink>
      );
    }
    return (
      <button type="button" className={classNames} style={sizeStyle} {...nativeProps} onClick={() => window.location.assign(href)}>
        {drawn}
      </button>
    );
  }
  if (onPress && submit) throw new Error('Button cannot be both a submit button and a pressable button');

  // Work that has started keeps the button closed to presses until it ends, so
  // a double press cannot send the same request twice.
  const track = (work: unknown) => {
    if (!(work instanceof Promise)) return;
    running.current = true;
    setPending(true);
    work
      .catch((error: unknown) => {
        console.error(error);
        captureException(error);
      })
      .finally(() => {
        running.current = false;
        setPending(false);
      });
  };

  const press = (event: MouseEvent<HTMLButtonElement>) => {
    onClick?.(event);
    if (disabled || busy || running.current || event.defaultPrevented) return;
    if (submit) {
      if (!submitContext.inFormContext) return;
      track(submitContext.onSubmit());
      return;
    }
    if (onPress) {
      track(onPress());
    } else if (!onClick) {
      captureException(new Error('No onPress handler passed to Button component'));
    }
  };

  // A form's submit button is the form's default button, so Enter in one of
  // its single-line fields presses it as the browser does (and not when it is
  // disabled); the form element itself never submits.
  const asSubmit = submit === true && submitContext.inFormContext;
  return (
    <button
      type={asSubmit ? 'submit' : 'button'}
      {...nativeProps}
      // While the spinner stands in for the label, the button keeps its label as its name.
      aria-label={nativeProps['aria-label'] ?? (shownBusy ? label : undefined)}
      className={classNames}
      style={sizeStyle}
      disabled={disabled}
      aria-busy={busy || undefined}
      onClick={press}
    >
      {drawn}
    </button>
  );
}
