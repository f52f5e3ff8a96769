import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { Slideshow, fittedScale, slideIndex } from './Slideshow';
import { howToApplyElectrodesSlides } from './howToApplyElectrodesSlides';
import { springOffsets } from './spring';

const title = () => screen.getByTestId('slide-title').textContent;

describe('slideshow', () => {
  it.each([
    [0, 2, 0], [1, 2, 1], [2, 2, 0], [-1, 2, 1], [-3, 2, 1], [5, 1, 0], [-7, 3, 2],
  ])('counter %i of %i slides shows slide %i', (counter, count, expected) => {
    expect(slideIndex(counter, count)).toBe(expected);
  });

  it.each([
    [1.5, 800, 1.5], [1.55, 387.5, 1.55], [1.5, 340, 1.36], [1, 100, 0.4],
  ])('draws a slide of scale %f in a view %i px wide at scale %f', (scale, width, expected) => {
    expect(fittedScale(scale, width)).toBeCloseTo(expected, 5);
  });

  it('goes back from the first of two slides to the second, and on round again', () => {
    render(<Slideshow slides={howToApplyElectrodesSlides} />);
    expect(title()).toBe('Electrode Application');
    expect(screen.getByRole('img', { name: 'Be sure to press around the adhesive perimeter of the electrode, not the center.' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Previous slide' }));
    expect(title()).toBe('Electrode Placement Locations');
    expect(screen.getByText('Where to place the 7 front and 7 back electrodes on the patient.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next slide' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next slide' }));
    expect(title()).toBe('Electrode Placement Locations');
  });

  it('keeps showing a single slide either way', () => {
    render(<Slideshow slides={[howToApplyElectrodesSlides[0]!]} />);
    for (const button of ['Next slide', 'Previous slide']) {
      fireEvent.click(screen.getByRole('button', { name: button }));
      expect(title()).toBe('Electrode Application');
      expect(screen.getAllByTestId('current-slide')).toHaveLength(1);
    }
  });

  it('moves a slide from its starting offset to rest, overshooting only a little (stiffness 300, damping 30)', () => {
    const { offsets, durationMs } = springOffsets(800);
    expect(offsets[0]).toBe(800);
    expect(offsets.at(-1)).toBe(0);
    expect(Math.min(...offsets)).toBeGreaterThan(-800 * 0.02);
    expect(durationMs).toBeGreaterThan(300);
    expect(durationMs).toBeLessThan(1000);
  });
});
