import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchBrowser, type GalleryBrowser } from './browser.ts';

// The organ views on the test page in Chromium with software WebGL: what the
// 3D body draws is read back from a screenshot of its canvas.

let browser: GalleryBrowser;
let page: Page;

/**
 * Counts the frame loops: every callback of requestAnimationFrame is logged
 * with its frame's time, so two loops show as two callbacks in one frame.
 */
const FRAME_LOG = `(() => {
  const request = window.requestAnimationFrame.bind(window);
  const log = [];
  window.__frames = log;
  window.requestAnimationFrame = (callback) => request((time) => { log.push(time); callback(time); });
})();`;

async function press(name: string) {
  await page.getByRole('button', { name, exact: true }).click();
}

/** The canvas's pixels, as counts of pixels near each colour asked for (by hue) and of vivid pixels. */
async function canvasColours(hues: Record<string, number>) {
  const canvas = page.getByTestId('body-tile').locator('canvas');
  await expect.poll(() => canvas.count()).toBe(1);
  // Some frames for the model to arrive and be drawn.
  await page.waitForTimeout(1500);
  const png = (await canvas.screenshot()).toString('base64');
  return page.evaluate(
    async ({ png, hues }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      const counts: Record<string, number> = { vivid: 0 };
      for (const name of Object.keys(hues)) counts[name] = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [r, g, b] = [data[i] / 255, data[i + 1] / 255, data[i + 2] / 255];
        const max = Math.max(r, g, b);
        const min = Math.min(r, g, b);
        const saturation = max === 0 ? 0 : (max - min) / max;
        if (saturation < 0.3 || max < 0.2) continue;
        counts.vivid++;
        const d = max - min;
        const hue = (max === r ? ((g - b) / d + 6) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4) * 60;
        for (const [name, wanted] of Object.entries(hues)) {
          const apart = Math.abs(hue - wanted);
          if (Math.min(apart, 360 - apart) < 15) counts[name]++;
        }
      }
      return counts;
    },
    { png, hues },
  );
}

/** How long a turned body may take to ease out: some hundred frames. */
const EASED_OUT_MS = 60_000;

/** Frame-loop callbacks per frame over the next half second (0 when no loop runs). */
async function loopsPerFrame(): Promise<number> {
  const start = await page.evaluate(() => (window as unknown as { __frames: number[] }).__frames.length);
  await page.waitForTimeout(500);
  const times = await page.evaluate((from) => (window as unknown as { __frames: number[] }).__frames.slice(from), start);
  if (times.length === 0) return 0;
  const perFrame = new Map<number, number>();
  for (const time of times) perFrame.set(time, (perFrame.get(time) ?? 0) + 1);
  return Math.max(...perFrame.values());
}

beforeAll(async () => {
  browser = await launchBrowser({ webgl: true });
  await browser.context.addInitScript(FRAME_LOG);
  page = await browser.context.newPage();
  page.on('pageerror', (error) => console.error('[page error]', error.message));
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${inject('galleryUrl')}/organs.html`);
  await page.getByRole('button', { name: 'Even scan' }).waitFor();
});

afterAll(async () => {
  await browser?.close();
});

// Hues of the band colours the fixture scans paint: "#9fd998" (90–109).
const GREEN_BAND = 114;

describe('3D body view', () => {
  it('draws only the skin without a scan', async () => {
    await press('No scan');
    const colours = await canvasColours({ green: GREEN_BAND });
    expect(colours.vivid).toBe(0);
  });

  it("paints an organ's band colour for a scan", async () => {
    await press('Even scan');
    // On a busy machine the model can take longer than one look's wait to arrive and be drawn: look again until it is.
    await expect.poll(async () => (await canvasColours({ green: GREEN_BAND })).green, { timeout: 30_000 }).toBeGreaterThan(500);
  });

  it('paints no organ and says so for a scan whose organ values cannot be computed', async () => {
    await press('Flat scan');
    await expect.poll(() => page.getByTestId('body-tile').getByRole('status').textContent()).toMatch(/cannot be computed/);
    const colours = await canvasColours({ red: 0 });
    expect(colours.vivid).toBe(0);
  });

  it('says why for a scan whose diagonal pairs all read its lowest mean, and gives its unbounded values no band', async () => {
    await press('Low diagonal scan');
    await expect
      .poll(() => page.getByTestId('body-tile').getByRole('status').textContent())
      .toBe("The organ values of this scan cannot be computed (its seven diagonal pairs all read the scan's lowest value), so no organ is coloured.");
    expect(await page.getByTestId('pie-tile').locator('.recharts-pie-sector').count()).toBe(0);
    expect(await page.getByTestId('pie-tile').locator('svg text').allTextContents()).not.toContain('100%');
    const colours = await canvasColours({ red: 0 });
    expect(colours.vivid).toBe(0);
  });

  it('keeps one canvas and at most one frame loop however often it is rebuilt, and none while still', { timeout: 4 * EASED_OUT_MS }, async () => {
    for (const name of ['Worked then even', 'Select first', 'Female', 'Select none', 'Male', 'Even scan']) await press(name);
    await expect.poll(() => page.locator('canvas').count()).toBe(1);
    // Drawn on demand: once the model is in and drawn, a still scene runs no frame loop.
    // The loop stops a number of frames after the last change, and software
    // GL on a loaded machine may draw only a few frames a second.
    await expect.poll(loopsPerFrame, { timeout: EASED_OUT_MS }).toBe(0);
    // Turning the body runs one loop while it moves and eases out, then none again.
    const box = (await page.locator('canvas').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    const moving = page.evaluate(() => (window as unknown as { __frames: number[] }).__frames.length);
    const before = await moving;
    for (let step = 1; step <= 10; step++) await page.mouse.move(box.x + box.width / 2 + step * 8, box.y + box.height / 2);
    await page.mouse.up();
    const perFrame = await loopsPerFrame();
    const after = await page.evaluate(() => (window as unknown as { __frames: number[] }).__frames.length);
    expect(after).toBeGreaterThan(before);
    expect(perFrame).toBeLessThanOrEqual(1);
    await expect.poll(loopsPerFrame, { timeout: EASED_OUT_MS }).toBe(0);
  });

  it('leaves no canvas and no frame loop when removed', async () => {
    await press('Remove body');
    expect(await page.locator('canvas').count()).toBe(0);
    expect(await loopsPerFrame()).toBe(0);
    await press('Show body');
    await expect.poll(() => page.locator('canvas').count()).toBe(1);
    expect(await loopsPerFrame()).toBeLessThanOrEqual(1);
    await expect.poll(loopsPerFrame).toBe(0);
  });
});

describe('organ charts', () => {
  it('chart one point per organ, ticked with capitals, and count the organs per band', async () => {
    await press('Worked then even');
    await press('Select first');
    const ticks = page.getByTestId('chart-tile').locator('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value');
    await expect.poll(() => ticks.allTextContents()).toEqual([
      'B', 'NS', 'C', 'TG', 'PG', 'L', 'H', 'A', 'D', 'L', 'S', 'LS', 'P', 'V', 'G', 'SI', 'AG', 'K', 'LI', 'T', 'PG', 'UB',
    ]);
    const yTicks = await page.getByTestId('chart-tile').locator('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value').allTextContents();
    expect([yTicks[0], yTicks.at(-1)]).toEqual(['20', '170']);
    const legend = await page.getByTestId('pie-tile').locator('.recharts-legend-item-text').allTextContents();
    expect(legend).toEqual(['<45', '45–59', '75–89', '90–109', '110–124', '125–139', '140–154']);
    const labels = await page.getByTestId('pie-tile').locator('svg text').allTextContents();
    expect(labels).toEqual(expect.arrayContaining(['32%', '5%']));
  });

  // A third of an 800 px window leaves 21 organs' turned labels no room to
  // stand apart at a readable size: the tile says so rather than overprint them.
  it('say the graph needs a larger tile in a third of an 800 x 600 window', async () => {
    await page.setViewportSize({ width: 800, height: 600 });
    try {
      await press('Worked then even');
      await press('Select first');
      const chart = page.getByTestId('chart-tile');
      await expect
        .poll(() => chart.getByText('The organ value graph needs a larger tile. Drag a split bar to make this tile larger.').count())
        .toBe(1);
      expect(await chart.locator('.recharts-line-dot, .recharts-line-dots circle').count()).toBe(0);
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });

  it.each([
    [1280, 800],
    [1000, 600],
  ])('label every band beside the plot, inside the chart and apart, at %i x %i', async (width, height) => {
    await page.setViewportSize({ width, height });
    try {
      await press('Worked then even');
      await press('Select first');
      const chart = page.getByTestId('chart-tile');
      await expect.poll(() => chart.locator('.recharts-line-dot, .recharts-line-dots circle').count()).toBeGreaterThan(0);
      const layout = await chart.evaluate((tile) => {
        const bands = ['<45', '45–59', '60–74', '75–89', '90–109', '110–124', '125–139', '140–154', '155+'];
        const box = (element: Element) => element.getBoundingClientRect();
        const plot = box(tile.querySelector('.recharts-cartesian-grid')!);
        const labels = [...tile.querySelectorAll('svg text')].filter((text) => bands.includes(text.textContent ?? ''));
        return {
          tile: box(tile).toJSON() as DOMRect,
          plot: plot.toJSON() as DOMRect,
          labels: labels.map((label) => ({ text: label.textContent, ...(box(label).toJSON() as DOMRect) })),
        };
      });
      expect(layout.labels.map((label) => label.text).sort()).toEqual(
        ['<45', '45–59', '60–74', '75–89', '90–109', '110–124', '125–139', '140–154', '155+'].sort(),
      );
      const sorted = [...layout.labels].sort((a, b) => a.top - b.top);
      for (const [index, label] of sorted.entries()) {
        // Beside the plot, never over it, and wholly inside the tile.
        expect(label.left, label.text!).toBeGreaterThanOrEqual(layout.plot.right);
        expect(label.right, label.text!).toBeLessThanOrEqual(layout.tile.right);
        expect(label.top, label.text!).toBeGreaterThanOrEqual(layout.tile.top);
        expect(label.bottom, label.text!).toBeLessThanOrEqual(layout.plot.bottom + 1);
        if (index > 0) expect(label.top, label.text!).toBeGreaterThanOrEqual(sorted[index - 1].bottom);
      }
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });

  it('show no values without a scan: range 0 to 100 and an empty pie', async () => {
    await press('No scan');
    const yTicks = page.getByTestId('chart-tile').locator('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value');
    await expect.poll(async () => [(await yTicks.allTextContents())[0], (await yTicks.allTextContents()).at(-1)]).toEqual(['0', '100']);
    expect(await page.getByTestId('pie-tile').locator('.recharts-pie-sector').count()).toBe(0);
  });
});
