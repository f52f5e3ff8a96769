import { describe, expect, it } from 'vitest';
import { bucketWidth, legendHeight, LinePath, plotArea, scanAxis, tickLabel, valueAxis, valueAxisWidth, ZoneValueColumns } from './zoneGraphScale';

const labels = (axis: ReturnType<typeof valueAxis>) => axis.ticks.map((tick) => tickLabel(tick, axis.decimals));

describe('value axis', () => {
  it.each<[string, number, number, string[]]>([
    ['whole hundreds', 612.4, 1987.2, ['500', '1000', '1500', '2000']],
    ['tenths, written without float noise', 0.12, 0.57, ['0.1', '0.2', '0.3', '0.4', '0.5', '0.6']],
    ['steps of 2.5 keep their decimal', 0.5, 12.4, ['0.0', '2.5', '5.0', '7.5', '10.0', '12.5']],
    ['values below zero', -3.2, 4.9, ['-4', '-2', '0', '2', '4', '6']],
    // A standard deviation over identical readings, differing only in the last bits.
    ['rounding noise is one value: a band of rounded steps around it', 20.100248754679626, 20.10024875467963, ['15.0', '17.5', '20.0', '22.5', '25.0']],
    ['one value exactly', 0, 0, ['-2', '-1', '0', '1', '2']],
    ['no values at all', Infinity, -Infinity, ['0', '1']],
  ])('%s', (_, low, high, expected) => {
    const axis = valueAxis(low, high, 6);
    expect(labels(axis)).toEqual(expected);
    expect(axis.min).toBeLessThanOrEqual(Math.min(low, high) === Infinity ? 0 : low);
  });

  it('holds every value between its ends and writes labels of few characters, whatever the values', () => {
    for (const [low, high] of [
      [1e-7, 3e-7],
      [123456.789, 123456.791],
      [0.1 + 0.2, 0.30000000000000004 + 1e-3],
      [-1e9, 1e9],
    ]) {
      const axis = valueAxis(low, high, 5);
      // Within a millionth of a step: no pixel apart.
      const step = axis.ticks[1]! - axis.ticks[0]!;
      expect(axis.min).toBeLessThanOrEqual(low + step * 1e-6);
      expect(axis.max).toBeGreaterThanOrEqual(high - step * 1e-6);
      expect(axis.ticks.length).toBeGreaterThanOrEqual(2);
      expect(axis.ticks.length).toBeLessThanOrEqual(12);
      for (const label of labels(axis)) expect(label.length, label).toBeLessThanOrEqual(12);
      expect(valueAxisWidth(axis)).toBeLessThan(120);
    }
  });
});

describe('scan axis', () => {
  it.each<[number, number, number[]]>([
    [4, 10, [0, 1, 2, 3, 4]],
    [29, 6, [0, 10, 20, 30]],
    [29, 8, [0, 5, 10, 15, 20, 25, 30]],
    [999, 11, [0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000]],
    [1, 2, [0, 1]],
  ])('scans 0 to %i with about %i ticks', (last, count, ticks) => {
    expect(scanAxis(last, count).ticks).toEqual(ticks);
  });

  it('stays the same while the session grows to its last step', () => {
    expect(scanAxis(1001, 11)).toEqual(scanAxis(1099, 11));
  });
});

/** Points of path data: [x, y] pairs and where the pen was lifted. */
function pointsOf(d: string) {
  return d
    .split(/(?=[ML])/)
    .filter(Boolean)
    .map((command) => {
      const [x, y] = command.slice(1).split(' ').map(Number);
      return { move: command[0] === 'M', x: x!, y: y! };
    });
}
const whole = ({ pieces, tail }: { pieces: readonly string[]; tail: string }) => [...pieces, tail].join('');

describe('line path', () => {
  const wave = (n: number, from = 0) => Array.from({ length: n }, (_, i) => 1000 + 100 * Math.sin((from + i) / 7) + ((from + i) % 5));

  it('draws every point while there are no more scans than pixel columns', () => {
    const path = new LinePath();
    const points = pointsOf(whole(path.update([5, 7, 6], 100)));
    expect(points.map(({ x, y }) => [x, y + path.offset!])).toEqual([
      [0, 5],
      [1, 7],
      [2, 6],
    ]);
  });

  it('keeps at most two points per pixel column, each column\'s lowest and highest in order', () => {
    const values = wave(5_000);
    const path = new LinePath();
    const points = pointsOf(whole(path.update(values, 300)));
    const width = bucketWidth(5_000, 300);
    // Pieces join end to end, repeating their first point.
    expect(new Set(points.map((point) => point.x)).size).toBeLessThanOrEqual(2 * Math.ceil(5_000 / width));
    expect(Math.ceil(5_000 / width)).toBeLessThanOrEqual(300);
    for (let start = 0; start < 5_000; start += width) {
      const bucket = values.slice(start, start + width);
      const inBucket = points.filter((point) => point.x >= start && point.x < start + width).map((point) => point.y + path.offset!);
      expect(Math.min(...inBucket)).toBeCloseTo(Math.min(...bucket), 3);
      expect(Math.max(...inBucket)).toBeCloseTo(Math.max(...bucket), 3);
    }
    expect(points.map((point) => point.x)).toEqual([...points.map((point) => point.x)].sort((a, b) => a - b));
  });

  it('grown one scan at a time, draws what it draws when built at once, and leaves its full pieces alone', () => {
    const values = wave(3_000);
    const grown = new LinePath();
    let pieces: readonly string[] = [];
    for (let n = 2; n <= values.length; n++) {
      const data = grown.update(values.slice(0, n), 400);
      // Full pieces are kept as they were (within one bucket width).
      if (bucketWidth(n, 400) === bucketWidth(n - 1, 400)) expect(data.pieces.slice(0, pieces.length)).toEqual(pieces);
      pieces = data.pieces;
    }
    const atOnce = new LinePath();
    expect(pointsOf(whole(grown.update(values, 400)))).toEqual(pointsOf(whole(atOnce.update(values, 400))));
  });

  it('lifts the pen at a missing value and keeps both sides', () => {
    const path = new LinePath();
    const points = pointsOf(whole(path.update([1, 2, null, 4, 5], 100)));
    expect(points.map((point) => point.move)).toEqual([true, false, true, false]);
    expect(points.map((point) => point.x)).toEqual([0, 1, 3, 4]);
  });

  it('keeps small differences of large values', () => {
    const path = new LinePath();
    const points = pointsOf(whole(path.update([1_000_000.001, 1_000_000.002, 1_000_000.003], 100)));
    expect(points.map((point) => point.y)).toEqual([0, expect.closeTo(0.001, 6), expect.closeTo(0.002, 6)]);
  });
});

describe('zone value columns', () => {
  it('follow added rows, and read replaced rows afresh', () => {
    const columns = new ZoneValueColumns(['a', 'b']);
    const rows = [
      { a: 1, b: 10 },
      { a: 2, b: null },
    ];
    columns.sync(rows);
    columns.sync([...rows, { a: -3, b: 30 }]);
    expect(columns.values.get('a')).toEqual([1, 2, -3]);
    expect(columns.values.get('b')).toEqual([10, null, 30]);
    expect([columns.low, columns.high]).toEqual([-3, 30]);
    columns.sync([{ a: 5, b: 6 }]);
    expect(columns.values.get('a')).toEqual([5]);
    expect([columns.low, columns.high]).toEqual([5, 6]);
  });
});

describe('chart layout', () => {
  // Every character 10 px wide: an entry is its 14 px sample, a 4 px gap and its name; entries 12 px apart.
  const tenPx = (text: string) => text.length * 10;
  it.each<[string, string[], number, number]>([
    ['no zones, no legend', [], 500, 0],
    ['one line when every entry fits', ['Mean', 'Median'], 500, 20],
    // 58 + 12 + 78 = 148: exactly the width.
    ['an entry that ends on the edge stays on its line', ['Mean', 'Median'], 148, 20],
    ['one pixel less wraps the second entry', ['Mean', 'Median'], 147, 40],
    ['a name longer than the width takes a line of its own', ['A', 'A very long zone name indeed', 'B'], 100, 60],
  ])('%s', (_, names, width, height) => {
    expect(legendHeight(names, width, tenPx)).toBe(height);
  });

  it('puts the plot right of the value axis and above the scan axis and the legend, within the chart', () => {
    // A 180 x 180 chart (a 200 px tile), a value axis of 46 px and a legend of two lines.
    expect(plotArea(180, 180, 46, 40)).toEqual({ left: 46, top: 10, width: 180 - 46 - 24, height: 180 - 10 - 5 - 40 - 30 });
    // Too small to draw in: nothing below zero.
    expect(plotArea(40, 40, 46, 40)).toEqual({ left: 46, top: 10, width: 0, height: 0 });
  });
});
