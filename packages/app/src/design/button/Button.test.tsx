import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Button } from './Button';
import { buttonLook } from './button-look';

// jsdom has no Web Animations: record each animation and let the test finish it.
// The spinner turns by an animation of its own; only the scaling ones are counted.
type Recorded = { keyframes: Keyframe[]; finish: () => void };
let animations: Recorded[] = [];
beforeEach(() => {
  animations = [];
  Element.prototype.animate = vi.fn(function animate(keyframes: Keyframe[] | PropertyIndexedKeyframes | null) {
    const animation = { onfinish: null as null | (() => void), cancel: vi.fn() };
    animations.push({ keyframes: keyframes as Keyframe[], finish: () => animation.onfinish?.() });
    return animation as unknown as Animation;
  }) as typeof Element.prototype.animate;
});
afterEach(() => {
  delete (Element.prototype as { animate?: unknown }).animate;
});

const grows = () => animations.filter((a) => a.keyframes[0]?.transform === 'scale(0)').length;
const shrinks = () => animations.filter((a) => a.keyframes[0]?.transform === 'scale(1)').length;

describe('Button busy and idle animation', () => {
  it('plays nothing on the first drawing or on re-renders that change nothing', () => {
    const { rerender } = render(<Button label="Save" onPress={() => {}} />);
    rerender(<Button label="Save" onPress={() => {}} />);
    rerender(<Button label="Save now" onPress={() => {}} className="w-20" />);
    expect([shrinks(), grows()]).toEqual([0, 0]);
    expect(screen.getByRole('button').textContent).toBe('Save now');
  });

  it('shrinks the label, then grows the spinner in, when the button turns busy, and back', () => {
    const { rerender } = render(<Button label="Save" onPress={() => {}} />);
    rerender(<Button label="Save" onPress={() => {}} loading />);
    expect([shrinks(), grows()]).toEqual([1, 0]);
    act(() => animations[0].finish());
    expect(grows()).toBe(1);
    expect(screen.getByRole('progressbar')).toBeTruthy();

    rerender(<Button label="Save" onPress={() => {}} loading />);
    expect([shrinks(), grows()]).toEqual([1, 1]);
    rerender(<Button label="Save" onPress={() => {}} />);
    act(() => animations.filter((a) => a.keyframes[0]?.transform === 'scale(1)')[1].finish());
    expect([shrinks(), grows()]).toEqual([2, 2]);
    expect(screen.getByRole('button').textContent).toBe('Save');
  });
});

describe('Button labels', () => {
  const channel = (hex: string, at: number) => {
    const c = Number.parseInt(hex.slice(at, at + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = (hex: string) => 0.2126 * channel(hex, 1) + 0.7152 * channel(hex, 3) + 0.0722 * channel(hex, 5);
  const contrast = (a: string, b: string) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const hex = (colour: string) => (colour === 'white' ? '#ffffff' : colour);

  it('writes a solid light-blue button ("Add Tag") at 4.5:1 or more, in a colour that does not look disabled', () => {
    const look = buttonLook('solid', 'secondary');
    expect(contrast(hex(look.contentColor), '#88C7F1')).toBeGreaterThanOrEqual(4.5);
    expect(look.className).not.toContain('text-white');
  });
});
