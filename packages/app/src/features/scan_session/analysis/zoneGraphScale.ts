// The zone graph's axes and the points it draws, computed without the DOM:
// tick labels come from rounded steps whose widths are known from their
// characters, and a line holds at most two points per pixel column however
// long the session grows.

export interface Axis {
  /** Lowest and highest value the axis shows (its first and last tick). */
  min: number;
  max: number;
  ticks: number[];
  /** Decimal places every tick label is written with. */
  decimals: number;
}

/** 1, 2, 2.5 or 5 times a power of ten: the rounded step nearest above `rough`. */
function niceStep(rough: number): { step: number; decimals: number } {
  const power = Math.floor(Math.log10(rough));
  const base = 10 ** power;
  for (const [factor, extra] of [
    [1, 0],
    [2, 0],
    [2.5, 1],
    [5, 0],
    [10, 0],
  ] as const) {
    if (factor * base >= rough * (1 - 1e-9)) {
      const step = factor * base;
      const decimals = Math.max(0, -Math.floor(Math.log10(step) + 1e-9)) + (factor === 2.5 && step < 10 ? extra : 0);
      return { step, decimals: Math.min(decimals, 20) };
    }
  }
  return { step: 10 * base, decimals: Math.max(0, -power - 1) };
}

/**
 * Values whose spread is below this share of their size differ only by the
 * rounding of floating-point arithmetic (a standard deviation computed on
 * identical readings, say): the axis treats them as one value.
 */
const NOISE = 1e-9;

/** An axis of rounded steps from `low` to `high` (the values' extremes), with about `count` ticks. */
export function valueAxis(low: number, high: number, count: number): Axis {
  if (!(low <= high) || !Number.isFinite(low) || !Number.isFinite(high)) return { min: 0, max: 1, ticks: [0, 1], decimals: 0 };
  const size = Math.max(Math.abs(low), Math.abs(high));
  if (high - low <= size * NOISE) {
    // One value (to rounding): a flat line in the middle of a band of rounded steps.
    const middle = (low + high) / 2;
    const { step, decimals } = niceStep(size > 0 ? size / 10 : 1);
    const centre = Math.round(middle / step) * step;
    return axisOf(centre - 2 * step, centre + 2 * step, step, decimals);
  }
  const { step, decimals } = niceStep((high - low) / Math.max(1, count - 1));
  return axisOf(Math.floor(low / step + 1e-9) * step, Math.ceil(high / step - 1e-9) * step, step, decimals);
}

function axisOf(from: number, to: number, step: number, decimals: number): Axis {
  const ticks: number[] = [];
  const steps = Math.round((to - from) / step);
  for (let i = 0; i <= steps; i++) ticks.push(Number((from + i * step).toFixed(decimals)));
  return { min: ticks[0]!, max: ticks[ticks.length - 1]!, ticks, decimals };
}

/**
 * The horizontal axis over scan indexes from 0 to at least `last`: whole-number
 * steps, about `count` ticks, ending on the step at or after the last scan. A
 * session that grows by a scan keeps its axis until it passes that step.
 */
export function scanAxis(last: number, count: number): Axis {
  if (last <= 0) return { min: 0, max: 1, ticks: [0, 1], decimals: 0 };
  const { step } = niceStep(Math.max(1, last / Math.max(1, count - 1)));
  const whole = Math.max(1, Math.round(step));
  const max = Math.ceil(last / whole) * whole;
  const ticks: number[] = [];
  for (let tick = 0; tick <= max; tick += whole) ticks.push(tick);
  return { min: 0, max, ticks, decimals: 0 };
}

export const tickLabel = (value: number, decimals: number) => {
  const text = value.toFixed(decimals);
  // No "-0" for a tick at zero.
  return Number(text) === 0 ? (0).toFixed(decimals) : text;
};

/** Where the plot sits in a chart of `width` by `height` px, in the chart's pixels. */
export interface PlotArea {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Space around the plot: on the right, room for half of the last scan-axis label. */
export const CHART_MARGIN = { top: 10, right: 24, bottom: 5, left: 0 };
/** Height of the horizontal axis: its tick marks and one line of labels. */
export const SCAN_AXIS_HEIGHT = 30;
/** Length of a tick mark, and the gap between a mark and its label. */
export const TICK_SIZE = 6;
export const TICK_GAP = 2;

/**
 * The plot inside the chart: the value axis (`valueAxisWidth` px) on its
 * left, the scan axis and the legend (`legendHeight` px) below it.
 */
export function plotArea(width: number, height: number, valueAxisPx: number, legendHeight: number): PlotArea {
  const left = CHART_MARGIN.left + valueAxisPx;
  const top = CHART_MARGIN.top;
  return {
    left,
    top,
    width: Math.max(0, width - left - CHART_MARGIN.right),
    height: Math.max(0, height - top - CHART_MARGIN.bottom - legendHeight - SCAN_AXIS_HEIGHT),
  };
}

/** The legend's type: a line of it is this high, whatever the font. */
export const LEGEND_FONT_PX = 13;
export const LEGEND_ROW_PX = 20;
/** A legend entry: its line sample, the gap after it, and the gap between entries. */
export const LEGEND_SWATCH_PX = 14;
export const LEGEND_SWATCH_GAP_PX = 4;
export const LEGEND_ENTRY_GAP_PX = 12;

/**
 * The legend's height when its entries wrap within `width` px as the page
 * lays them out (in order, a new line when the next entry would not fit),
 * from the width of each name at the legend's type.
 */
export function legendHeight(names: readonly string[], width: number, textWidth: (text: string) => number): number {
  if (names.length === 0) return 0;
  let rows = 1;
  let used = 0;
  for (const name of names) {
    const entry = LEGEND_SWATCH_PX + LEGEND_SWATCH_GAP_PX + Math.ceil(textWidth(name));
    if (used > 0 && used + LEGEND_ENTRY_GAP_PX + entry > width) {
      rows += 1;
      used = entry;
    } else {
      used += (used > 0 ? LEGEND_ENTRY_GAP_PX : 0) + entry;
    }
  }
  return rows * LEGEND_ROW_PX;
}

/** Width in pixels the vertical axis needs for its labels at the chart's 12 px type, plus its tick marks. */
export function valueAxisWidth(axis: Axis): number {
  const longest = Math.max(...axis.ticks.map((tick) => tickLabel(tick, axis.decimals).length));
  return Math.ceil(longest * 7.5) + 16;
}

/** What `columns` pixel columns can show of `count` scans: one bucket per column at most, a power of two wide. */
export function bucketWidth(count: number, columns: number): number {
  let width = 1;
  while (Math.ceil(count / width) > Math.max(1, columns)) width *= 2;
  return width;
}

/**
 * Each zone's values across the scans, one list per zone, with their
 * extremes: kept from upload to upload, so a new scan costs its own row.
 */
export class ZoneValueColumns {
  readonly values = new Map<string, (number | null)[]>();
  low = Infinity;
  high = -Infinity;
  private rows: readonly object[] = [];

  constructor(private readonly zone_ids: readonly string[]) {
    for (const zone_id of zone_ids) this.values.set(zone_id, []);
  }

  /** Follows `rows`: rows already held in the same places are not read again. */
  sync(rows: readonly (object & Record<string, unknown>)[]): void {
    let kept = Math.min(this.rows.length, rows.length);
    // Uploads only add rows; anything else (the session's scans replaced) is read afresh.
    if (kept > 0 && rows[kept - 1] !== this.rows[kept - 1]) kept = 0;
    if (kept < this.rows.length) {
      for (const zone_id of this.zone_ids) this.values.get(zone_id)!.length = 0;
      this.low = Infinity;
      this.high = -Infinity;
      kept = 0;
    }
    for (let i = kept; i < rows.length; i++) {
      for (const zone_id of this.zone_ids) {
        const value = rows[i]![zone_id];
        const usable = typeof value === 'number' && Number.isFinite(value) ? value : null;
        this.values.get(zone_id)!.push(usable);
        if (usable !== null) {
          if (usable < this.low) this.low = usable;
          if (usable > this.high) this.high = usable;
        }
      }
    }
    this.rows = rows;
  }
}

/** Buckets per path piece: a piece, once full, never changes. */
const BUCKETS_PER_PIECE = 64;

export interface LinePathData {
  /** Full pieces of the line, each its own path; their text stays the same from upload to upload. */
  pieces: readonly string[];
  /** The rest of the line, the newest scans. */
  tail: string;
}

/**
 * One zone's line as SVG path data in the scans' own units: x is the scan
 * index, y the value less `offset` (the line's first value, so that the
 * path's single-precision numbers keep the small differences of large
 * values). The chart maps these units to pixels with a transform.
 *
 * Scans are taken in buckets of `bucketWidth` scans, each giving its lowest
 * and highest value in the order they were taken: at most two points per
 * pixel column, and the drawn line keeps its shape. Buckets are aligned to
 * multiples of their width, so a closed bucket never changes: a new scan
 * costs its own bucket and the tail's path, and every doubling of the
 * session one rebuild. A missing value (null) lifts the pen: the line shows
 * a gap there.
 */
export class LinePath {
  offset: number | null = null;
  private bucket = 0;
  private pieces: string[] = [];
  private piece = '';
  private bucketsInPiece = 0;
  private consumed = 0;
  private pen: { down: boolean; last: string } = { down: false, last: '' };

  update(values: readonly (number | null)[], columns: number): LinePathData {
    const width = bucketWidth(values.length, columns);
    if (width !== this.bucket || this.consumed > values.length) {
      this.bucket = width;
      this.pieces = [];
      this.piece = '';
      this.bucketsInPiece = 0;
      this.consumed = 0;
      this.pen = { down: false, last: '' };
      this.offset = null;
    }
    const closedEnd = Math.floor(values.length / width) * width;
    for (; this.consumed < closedEnd; this.consumed += width) {
      this.piece += this.bucketPoints(values, this.consumed, this.consumed + width, this.pen);
      if (++this.bucketsInPiece === BUCKETS_PER_PIECE) {
        this.pieces = [...this.pieces, this.piece];
        // The next piece starts where this one ended, so the line stays joined.
        this.piece = this.pen.down ? `M${this.pen.last}` : '';
        this.bucketsInPiece = 0;
      }
    }
    const open = this.consumed < values.length ? this.bucketPoints(values, this.consumed, values.length, { ...this.pen }) : '';
    return { pieces: this.pieces, tail: this.piece + open };
  }

  /** The changes of `values` are what matters: one in a million of the value is below any pixel. */
  private bucketPoints(values: readonly (number | null)[], start: number, end: number, pen: { down: boolean; last: string }): string {
    let d = '';
    const point = (index: number) => {
      const value = values[index]!;
      if (this.offset === null) this.offset = value;
      pen.last = `${index} ${Number((value - this.offset).toPrecision(7))}`;
      d += `${pen.down ? 'L' : 'M'}${pen.last}`;
      pen.down = true;
    };
    let low = -1;
    let high = -1;
    const flush = () => {
      if (low < 0) return;
      if (low === high) point(low);
      else {
        point(Math.min(low, high));
        point(Math.max(low, high));
      }
      low = high = -1;
    };
    for (let i = start; i < end; i++) {
      const value = values[i];
      if (value === null || value === undefined || !Number.isFinite(value)) {
        flush();
        pen.down = false;
        continue;
      }
      if (low < 0 || value < values[low]!) low = i;
      if (high < 0 || value > values[high]!) high = i;
    }
    flush();
    return d;
  }
}
