import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import {
  FIXTURE_FAILING_SCAN,
  FIXTURE_FAILING_ZONE_NAME,
  fixtureScans,
} from '../../packages/app/src/features/scan_session/analysis/testing/sessionFixture';
import { focusStop, seriousViolations } from './accessibilityChecks';
import { launchBrowser, type GalleryBrowser } from './browser';

// The analysis components on their test page, over a generated session of 30
// scans and a zones group of eight zones, one of which divides by a pair that
// reads zero on one scan.

let chromium: GalleryBrowser;
let page: Page;
const SCANS = 30;

async function openAnalysis(width = 1280, height = 800): Promise<Page> {
  const opened = await chromium.context.newPage();
  const errors: string[] = [];
  opened.on('pageerror', (error) => errors.push(error.message));
  await opened.setViewportSize({ width, height });
  await opened.goto(`${inject('galleryUrl')}/analysis.html`);
  try {
    await opened.locator('[data-tile="Zones Equation Graph"] .zone-graph-line').first().waitFor({ timeout: 15_000 });
  } catch (error) {
    throw new Error(`The analysis page did not draw its graph: ${errors.join('; ') || String(error)}`);
  }
  return opened;
}

const tile = (name: string) => page.locator(`[data-tile="${name}"]`);
const rgb = (c: number[]) => `rgb(${c[0]}, ${c[1]}, ${c[2]})`;

/** Dots per line and the number of drawn runs of each line's path, in legend order. */
async function linesOf(graph: Locator) {
  const names = await graph.getByTestId('zone-graph-legend').locator('li').allTextContents();
  const dots = await graph.locator('.zone-graph-line-dots').evaluateAll((groups) => groups.map((g) => g.querySelectorAll('circle').length));
  // A line is drawn in pieces that join end to end; a run begins where the pen was lifted.
  const runs = await graph.locator('.zone-graph-line-curve').evaluateAll((lines) =>
    lines.map((line) => [...line.querySelectorAll('path')].map((p) => p.getAttribute('d') ?? '').join('').split('M').length - 1),
  );
  const strokes = await graph.locator('.zone-graph-line-curve').evaluateAll((lines) => lines.map((line) => line.getAttribute('stroke')));
  return { names, dots, runs, strokes };
}

beforeAll(async () => {
  chromium = await launchBrowser();
  page = await openAnalysis();
});
afterAll(async () => {
  await chromium?.close();
});

describe('zone equation graph', () => {
  it('draws one line per zone with one point per scan; the failing zone misses one point and the rest are whole', async () => {
    const { dots, runs, strokes } = await linesOf(tile('Zones Equation Graph'));
    expect(dots).toHaveLength(8);
    // Lines follow the group's zone order: the sixth is the zone that fails on one scan.
    expect(strokes).toEqual(['#111630', '#e65223', '#6edc51', '#77baed', '#388a8b', '#6a3177', '#f8cd25', '#dd18ca']);
    expect(dots).toEqual([SCANS, SCANS, SCANS, SCANS, SCANS, SCANS - 1, SCANS, SCANS]);
    // The empty value splits that line in two; every other line is one run.
    expect(runs).toEqual([1, 1, 1, 1, 1, 2, 1, 1]);
  });

  it('shows each zone\'s value for the hovered scan, "N/A" where it cannot be computed', async () => {
    const graph = tile('Zones Equation Graph');
    const dot = graph.locator('.zone-graph-line-dots').first().locator('circle').nth(FIXTURE_FAILING_SCAN);
    await dot.hover();
    const tooltip = page.getByTestId('zone-graph-tooltip');
    await tooltip.waitFor();
    const lines = await tooltip.locator('span').allTextContents();
    expect(lines[0]).toBe(`Scan Index: ${FIXTURE_FAILING_SCAN}`);
    expect(lines).toHaveLength(9);
    expect(lines).toContain(`${FIXTURE_FAILING_ZONE_NAME}: N/A`);
    expect(lines.filter((line) => /: \d+\.\d$/.test(line))).toHaveLength(7);
  });

  it('selects the pressed point\'s scan for the other components', async () => {
    const graph = tile('Zones Equation Graph');
    await graph.locator('.zone-graph-line-dots').nth(1).locator('circle').nth(3).click();
    await page.getByText('Selected scan at index 3').waitFor();
    expect(await page.getByTestId('selected-scan').textContent()).toBe('3');
    await tile('Scan Data Matrix').getByText('Viewing data matrix at scan index 3:').waitFor();
    await page.getByRole('button', { name: 'Clear selection' }).click();
    await tile('Scan Data Matrix').getByText(`Viewing data matrix at scan index ${SCANS - 1}:`).waitFor();
  });

  it('gives its points no listener of their own, so a scan taken adds none to the page', async () => {
    const cdp = await chromium.context.newCDPSession(page);
    try {
      const { result } = await cdp.send('Runtime.evaluate', {
        expression: `[...document.querySelectorAll('[data-tile="Zones Equation Graph"] .zone-graph-line-dots circle')]`,
      });
      const { result: points } = await cdp.send('Runtime.getProperties', { objectId: result.objectId!, ownProperties: true });
      let counted = 0;
      let listeners = 0;
      for (const point of points) {
        if (!/^\d+$/.test(point.name) || !point.value?.objectId) continue;
        counted++;
        listeners += (await cdp.send('DOMDebugger.getEventListeners', { objectId: point.value.objectId })).listeners.length;
      }
      expect(counted).toBe(8 * SCANS - 1);
      expect(listeners).toBe(0);
    } finally {
      await cdp.detach();
    }
  });

  it('writes rounded tick labels inside the tile, and draws values that differ only by rounding as a flat line', async () => {
    for (const [width, height] of [
      [800, 600],
      [1366, 768],
    ]) {
      const small = await openAnalysis(width, height);
      try {
        for (const name of ['Zones Equation Graph', 'Rounding Noise Graph']) {
          const graph = small.locator(`[data-tile="${name}"]`);
          await graph.locator('.zone-graph-line').first().waitFor();
          const tileBox = (await graph.boundingBox())!;
          const labels = await graph.locator('.zone-graph-tick-label').evaluateAll((texts) =>
            texts.map((text) => {
              const box = text.getBoundingClientRect();
              return { text: text.textContent ?? '', left: box.left, right: box.right, top: box.top, bottom: box.bottom };
            }),
          );
          expect(labels.length, name).toBeGreaterThan(4);
          for (const label of labels) {
            expect(label.text, name).toMatch(/^-?\d{1,6}(\.\d{1,2})?$/);
            expect(label.left, `${name}: ${label.text}`).toBeGreaterThanOrEqual(tileBox.x);
            expect(label.right, `${name}: ${label.text}`).toBeLessThanOrEqual(tileBox.x + tileBox.width);
            expect(label.top, `${name}: ${label.text}`).toBeGreaterThanOrEqual(tileBox.y);
            expect(label.bottom, `${name}: ${label.text}`).toBeLessThanOrEqual(tileBox.y + tileBox.height);
          }
        }
        // The legend, whose height the chart works out before the page lays it out,
        // sits below the scan axis's labels and inside the tile.
        const graph = small.locator('[data-tile="Zones Equation Graph"]');
        const tileBox = (await graph.boundingBox())!;
        const legend = (await graph.getByTestId('zone-graph-legend').boundingBox())!;
        const scanLabels = await graph.locator('.zone-graph-scan-axis .zone-graph-tick-label').evaluateAll((texts) => texts.map((text) => text.getBoundingClientRect().bottom));
        expect(scanLabels.length).toBeGreaterThan(1);
        expect(legend.y).toBeGreaterThanOrEqual(Math.max(...scanLabels));
        expect(legend.y + legend.height).toBeLessThanOrEqual(tileBox.y + tileBox.height);
        expect(await graph.getByTestId('zone-graph-legend').locator('li').count()).toBe(8);
        // 20.1 on every scan, to the last bits: one flat line across the plot, no higher than its stroke.
        const line = small.locator('[data-tile="Rounding Noise Graph"] .zone-graph-line-curve');
        const box = (await line.boundingBox())!;
        expect(box.height).toBeLessThan(5);
        expect(box.width).toBeGreaterThan(200);
      } finally {
        await small.close();
      }
    }
  });

  it('moves from scan to scan with the arrow keys and selects the shown scan with Enter', async () => {
    const other = await openAnalysis();
    try {
      const graph = other.locator('[data-tile="Zones Equation Graph"]');
      await graph.getByRole('application').focus();
      // A stop of the Tab walk that shows where it is, and nothing axe finds serious in the tile.
      expect((await focusStop(other))?.ring).toBe(true);
      expect(await seriousViolations(other, 'zone graph', '[data-tile="Zones Equation Graph"]')).toEqual([]);
      const tooltipTitle = () => other.getByTestId('zone-graph-tooltip').locator('span').first().textContent();
      await other.keyboard.press('ArrowRight');
      await expect.poll(tooltipTitle).toBe('Scan Index: 0');
      for (let i = 0; i < 3; i++) await other.keyboard.press('ArrowRight');
      await expect.poll(tooltipTitle).toBe('Scan Index: 3');
      expect(await graph.locator('.zone-graph-active-dot').count()).toBe(8);
      await other.keyboard.press('Enter');
      await other.getByText('Selected scan at index 3').waitFor();
      expect(await other.getByTestId('selected-scan').textContent()).toBe('3');
      await other.keyboard.press('End');
      await expect.poll(tooltipTitle).toBe(`Scan Index: ${SCANS - 1}`);
      await other.keyboard.press('Escape');
      await expect.poll(() => other.getByTestId('zone-graph-tooltip').count()).toBe(0);
    } finally {
      await other.close();
    }
  });

  it('adds one point per line when a scan is uploaded', async () => {
    const other = await openAnalysis();
    try {
      await other.getByRole('button', { name: 'Upload one more scan' }).click();
      await other.waitForFunction(() => document.querySelector('[data-testid="uploaded-count"]')?.textContent === '31');
      const graph = other.locator('[data-tile="Zones Equation Graph"]');
      await other.waitForFunction(
        () => document.querySelector('[data-tile="Zones Equation Graph"] .zone-graph-line-dots')?.querySelectorAll('circle').length === 31,
      );
      const { dots } = await linesOf(graph);
      expect(dots).toEqual([31, 31, 31, 31, 31, 30, 31, 31]);
    } finally {
      await other.close();
    }
  });
});

// The colour table and ramp stops as the grid's colour scheme gives them.
const STOPS = [
  [94, 0, 93], [117, 34, 229], [4, 107, 222], [53, 229, 245], [159, 217, 152], [244, 235, 86], [255, 152, 124], [195, 62, 10], [143, 0, 0],
];
function rangeColour(p: number): number[] {
  const pos = p * 8;
  const idx = Math.floor(pos);
  const t = pos - idx;
  const start = STOPS[idx];
  const end = STOPS[Math.min(idx + 1, 8)];
  return start.map((c, i) => Math.round(c + (end[i] - c) * t));
}

describe('data-matrix grid', () => {
  const scans = fixtureScans(SCANS);
  const newest = scans[SCANS - 1];
  const statsOf = (scan: (typeof scans)[number]) => {
    const samples = scan.matrix.flat(2).map((s) => s.sample_value);
    const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
    return {
      min: Math.min(...samples),
      max: Math.max(...samples),
      mean,
      sd: Math.sqrt(samples.reduce((a, b) => a + (b - mean) ** 2, 0) / samples.length),
    };
  };
  const { mean, sd } = statsOf(newest);
  const pairMeanOf = (scan: (typeof scans)[number], f: number, b: number) => scan.matrix[f][b].reduce((a, s) => a + s.sample_value, 0) / 5;
  const pairMean = (f: number, b: number) => pairMeanOf(newest, f, b);

  /** Each cell's pair, text and background for the default options: the first sample in mV, range colours. */
  function expectedCells(scan: (typeof scans)[number]) {
    const { min, max } = statsOf(scan);
    const cells = [];
    for (let b = 0; b < 7; b++) {
      for (let f = 0; f < 7; f++) {
        const bg = rangeColour((pairMeanOf(scan, f, b) - min) / (max - min));
        cells.push([`F${f + 1}/B${b + 1}`, scan.matrix[f][b][0].sample_value.toFixed(2), rgb(bg)]);
      }
    }
    return cells;
  }
  const seenCells = () =>
    tile('Scan Data Matrix')
      .locator('[data-pair]')
      .evaluateAll((all) => all.map((cell) => [cell.getAttribute('data-pair'), cell.textContent, (cell as HTMLElement).style.backgroundColor]));

  it('shows the newest scan\'s 49 cells: the first sample in mV, coloured by the range of the scan', async () => {
    expect(await seenCells()).toEqual(expectedCells(newest));
    const legend = await tile('Scan Data Matrix').getByRole('listitem').allTextContents();
    expect(legend).toEqual(['0%', '12.5%', '25%', '37.5%', '50%', '62.5%', '75%', '87.5%', '100%']);
  });

  it('shows the selected scan\'s cells once a scan is selected', async () => {
    await page.evaluate('window.__analysisGallery.store.dispatch({ type: "scan-session-manager/selectScanByIndex", payload: 4 })');
    await tile('Scan Data Matrix').getByText('Viewing data matrix at scan index 4:').waitFor();
    expect(await seenCells()).toEqual(expectedCells(scans[4]));
    await page.getByRole('button', { name: 'Clear selection' }).click();
    await tile('Scan Data Matrix').getByText(`Viewing data matrix at scan index ${SCANS - 1}:`).waitFor();
  });

  it('shows every sample in siemens with back electrodes on top, coloured by standard-deviation outliers', async () => {
    const grid = tile('Scan Data Matrix, all samples in siemens');
    const header = await grid.locator('#matrix-x-axis-header-back-7 > div').allTextContents();
    expect(header).toEqual(['', 'B1', 'B2', 'B3', 'B4', 'B5', 'B6', 'B7']);
    const { input_bus_voltage, shunt_resistor, voltage_measurement_scale_factor } = newest.measurement_settings;
    const cell = grid.locator('[data-pair="F2/B5"]');
    const values = await cell.locator('span').allTextContents();
    expect(values).toEqual(
      newest.matrix[1][4].map((s) => ((s.sample_value * voltage_measurement_scale_factor) / (shunt_resistor * input_bus_voltage)).toFixed(5)),
    );
    for (const [f, b] of [[0, 0], [6, 6], [3, 3]]) {
      const m = pairMean(f, b);
      const bg = m < mean - sd ? [0, 0, 255] : m > mean + sd ? [255, 0, 0] : [255, 255, 255];
      const style = await grid.locator(`[data-pair="F${f + 1}/B${b + 1}"]`).evaluate((el) => (el as HTMLElement).style.backgroundColor);
      expect(style).toBe(rgb(bg));
    }
    expect(await grid.getByRole('listitem').allTextContents()).toEqual(['< -1 Scan Std. Dev.', '> +1 Scan Std. Dev.']);
  });

  it('charts a pair\'s samples in the hover card', async () => {
    await tile('Scan Data Matrix').locator('[data-pair="F3/B4"]').hover();
    const card = page.getByTestId('matrix-cell-hover-card');
    await card.waitFor();
    expect(await card.getByText('Measurements for F3/B4:').isVisible()).toBe(true);
    expect(await card.locator('.recharts-line-curve').count()).toBe(1);
    await page.mouse.move(0, 0);
  });
});

describe('histograms, heatmaps and failures', () => {
  it('draws one histogram per zone and follows the width of its tile', async () => {
    const histograms = tile('Zone Histograms').getByTestId('histogram');
    expect(await histograms.count()).toBe(8);
    const first = histograms.first();
    const ticks = () => first.locator('[data-axis="bottom"] text').count();
    const wide = await first.evaluate((svg) => svg.getBoundingClientRect().width);
    expect(await ticks()).toBe(40); // over 1,000 px: edges every 100 from 100 to 4,000
    // Narrow the tile as a dragged split bar would; the window keeps its size.
    await tile('Zone Histograms').evaluate((el) => ((el as HTMLElement).style.width = '500px'));
    await page.waitForFunction(
      (before) => (document.querySelector('[data-tile="Zone Histograms"] [data-testid="histogram"]')?.getBoundingClientRect().width ?? before) < before,
      wide,
    );
    expect(await first.evaluate((svg) => svg.getBoundingClientRect().width)).toBeLessThan(500);
    expect(await ticks()).toBe(8); // 550 px or less: edges every 500
  });

  it('draws a heatmap strip per zone, 96 px high, with red cores where scans lie', async () => {
    const strips = tile('Zone Heatmaps').locator('[id^="zone-heatmap-container-"] canvas');
    await strips.nth(7).waitFor();
    expect(await strips.count()).toBe(8);
    const reds = await strips.evaluateAll((canvases) =>
      canvases.map((canvas) => {
        const c = canvas as HTMLCanvasElement;
        const data = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
        let red = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 0 && data[i + 3] === 255) red++;
        return { height: c.height, red, midRowRed: data[(48 * c.width + Math.floor(c.width / 2)) * 4 + 3] };
      }),
    );
    expect(reds.every((strip) => strip.height === 96 && strip.red > 0)).toBe(true);
  });

  it('keeps a failing view inside its tile while the rest of the page works', async () => {
    const broken = tile('Broken View');
    expect(await broken.getByRole('alert').textContent()).toContain('This view always fails');
    expect(await tile('Session Statistics').getByText('Ada Example').isVisible()).toBe(true);
  });
});
