import { useLayoutEffect, useRef, useState } from 'react';
import { Icon } from '../../design/icons/Icon';
import { Spinner } from '../../design/feedback/Spinner';
import { springOffsets } from './spring';

export interface SlideDetails {
  imgHref: string;
  title: string;
  /** Also the image's alternative text. */
  description: string;
  scale?: number;
}

export interface SlideshowProps {
  slides: SlideDetails[];
  widthScale?: number;
}

const FADE_MS = 200;

/** The slide a counter stands for: the counter may run past either end, and the slides wrap around. */
export function slideIndex(counter: number, count: number): number {
  return ((counter % count) + count) % count;
}

interface Shown {
  counter: number;
  direction: -1 | 0 | 1;
  leaving: number | null;
}

const IMAGE_WIDTH = 250;

/** The slide's scale, kept small enough that the picture is never cut off at the sides of a narrow view. */
export function fittedScale(scale: number, areaWidth: number): number {
  return Math.max(0, Math.min(scale, areaWidth / IMAGE_WIDTH));
}

function slideImage(slide: SlideDetails, eager: boolean, areaWidth: number) {
  return (
    <img
      src={slide.imgHref}
      alt={slide.description}
      loading={eager ? 'eager' : 'lazy'}
      width={IMAGE_WIDTH}
      height={500}
      className="h-[500px] w-[250px] max-w-none object-contain"
      style={{ transform: `scale(${fittedScale(slide.scale ?? 1, areaWidth)})` }}
    />
  );
}

const canAnimate = (element: HTMLElement | null): element is HTMLElement => typeof element?.animate === 'function';

/** Captioned pictures with back and forward buttons; nothing advances on its own. */
export function Slideshow({ slides, widthScale }: SlideshowProps) {
  const view = useRef<HTMLDivElement>(null);
  const entering = useRef<HTMLDivElement>(null);
  const leavingBox = useRef<HTMLDivElement>(null);
  const captions = useRef<HTMLDivElement[]>([]);
  const [width, setWidth] = useState<number | null>(null);
  const [shown, setShown] = useState<Shown>({ counter: 0, direction: 0, leaving: null });

  useLayoutEffect(() => {
    const element = view.current;
    if (!element) return;
    const measure = () => setWidth(element.getBoundingClientRect().width);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const areaWidth = (width ?? window.innerWidth) * (widthScale ?? 1);

  useLayoutEffect(() => {
    if (shown.direction === 0) return;
    const travel = shown.direction * areaWidth;
    const { offsets, durationMs } = springOffsets(travel);
    const running: Animation[] = [];
    if (canAnimate(entering.current)) {
      running.push(entering.current.animate(offsets.map((x) => ({ transform: `translateX(${x}px)` })), { duration: durationMs }));
      running.push(entering.current.animate([{ opacity: 0 }, { opacity: 1 }], { duration: FADE_MS, composite: 'add' }));
    }
    if (canAnimate(leavingBox.current)) {
      const out = leavingBox.current.animate(
        offsets.map((x) => ({ transform: `translateX(${x - travel}px)` })),
        { duration: durationMs, fill: 'forwards' },
      );
      running.push(out, leavingBox.current.animate([{ opacity: 1 }, { opacity: 0 }], { duration: FADE_MS, fill: 'forwards', composite: 'add' }));
      out.onfinish = () => setShown((current) => (current.counter === shown.counter ? { ...current, leaving: null } : current));
    } else {
      setShown((current) => ({ ...current, leaving: null }));
    }
    for (const caption of captions.current) {
      if (canAnimate(caption)) running.push(caption.animate([{ opacity: 0 }, { opacity: 1 }], { duration: FADE_MS }));
    }
    return () => running.forEach((animation) => animation.cancel());
    // Each change of slide animates once; a resize mid-way does not restart it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shown.counter, shown.direction]);

  if (slides.length === 0) return null;
  const current = slides[slideIndex(shown.counter, slides.length)]!;
  const leaving = shown.leaving === null ? null : slides[slideIndex(shown.leaving, slides.length)]!;
  const ready = width !== null;
  const go = (step: -1 | 1) => setShown((now) => ({ counter: now.counter + step, direction: step, leaving: now.counter }));
  const setCaption = (index: number) => (element: HTMLDivElement | null) => {
    if (element) captions.current[index] = element;
  };

  return (
    <div ref={view} className="relative flex min-h-[500px] w-full flex-col overflow-hidden" data-testid="slideshow">
      {/* The buttons stand beside the title, not over the picture, whose marks they would hide. */}
      <div className="z-10 flex flex-row items-center gap-2 px-2 py-4 sm:px-4">
        <button
          type="button"
          aria-label="Previous slide"
          disabled={!ready}
          onClick={() => go(-1)}
          className="flex h-[64px] w-[64px] shrink-0 items-center justify-center rounded-full bg-black disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Icon name="chevron-back" size={32} color="white" />
        </button>
        <div ref={setCaption(0)} className="min-w-0 flex-1 text-center text-[24px] font-bold" aria-live="polite" data-testid="slide-title">
          {current.title}
        </div>
        <button
          type="button"
          aria-label="Next slide"
          disabled={!ready}
          onClick={() => go(1)}
          className="flex h-[64px] w-[64px] shrink-0 items-center justify-center rounded-full bg-black disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Icon name="chevron-forward" size={32} color="white" />
        </button>
      </div>
      <div className="relative flex flex-grow items-center justify-center self-center" style={{ width: areaWidth }}>
        {!ready ? (
          <div className="flex min-h-[450px] items-center justify-center"><Spinner /></div>
        ) : (
          <>
            {leaving !== null && (
              <div ref={leavingBox} key={`leaving-${shown.leaving}`} aria-hidden className="absolute inset-0 flex items-center justify-center">
                {slideImage(leaving, false, areaWidth)}
              </div>
            )}
            <div ref={entering} key={`slide-${shown.counter}`} className="relative flex items-center justify-center" data-testid="current-slide">
              {slideImage(current, slideIndex(shown.counter, slides.length) === 0, areaWidth)}
            </div>
          </>
        )}
      </div>
      <div ref={setCaption(1)} className="z-10 w-full p-4 text-left text-[18px] text-[#64748B]">
        {current.description}
      </div>
    </div>
  );
}
