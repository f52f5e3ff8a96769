import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DataMatrix,
  dataMatrixSchema,
  FlatDataMatrix,
  flatMeasurementSampleSchema,
  UUID_Utils,
  uuid,
  type SerializedDataMatrix,
} from '../index';
import { issuesOf, makeScan, SCAN_SETTINGS } from '../test/fixtures';
import { isPlainDataMatrix } from './schema';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

const DIMENSIONS = ': Data matrix dimensions do not match measurement settings';
const TIMESTAMPS = ': Timestamps are not monotonically increasing within each lead pair';

/** A 1 x 1 scan of one pair with these samples. */
function onePair(samples: { sample_value: number; timestamp_ms?: number }[]): SerializedDataMatrix {
  return {
    matrix: [[samples]],
    measurement_settings: {
      ...SCAN_SETTINGS,
      num_front_leads: 1,
      num_back_leads: 1,
      num_samples_per_pair: samples.length,
    },
  };
}

const at = (...stamps: (number | undefined)[]) =>
  stamps.map((timestamp_ms) => (timestamp_ms === undefined ? { sample_value: 1 } : { sample_value: 1, timestamp_ms }));

describe('data-matrix schema', () => {
  it.each([
    ['7 x 7 x 5 with matching settings', makeScan(), []],
    ['settings say 6 front leads', { ...makeScan(), measurement_settings: { ...SCAN_SETTINGS, num_front_leads: 6 } }, [DIMENSIONS]],
    ['a short pair', (() => { const s = makeScan(); s.matrix[3][4].pop(); return s; })(), [DIMENSIONS]],
    ['timestamps 10, 10', onePair(at(10, 10)), [TIMESTAMPS]],
    ['timestamps 10, none, 5', onePair(at(10, undefined, 5)), [TIMESTAMPS]],
    ['timestamps none, 3, none, 4', onePair(at(undefined, 3, undefined, 4)), []],
    ['no timestamps at all', onePair(at(undefined, undefined)), []],
    ['timestamp 0', onePair(at(0)), ['matrix.0.0.0.timestamp_ms: Number must be greater than 0']],
    ['a sample with a unit', onePair([{ sample_value: 1, unit: 'mV' } as never]), ["matrix.0.0.0: Unrecognized key(s) in object: 'unit'"]],
  ])('%s', (_, scan, expected) => {
    expect(issuesOf(dataMatrixSchema, scan)).toEqual(expected);
  });

  it('equal timestamps in two different pairs pass', () => {
    const scan = makeScan(undefined, { num_front_leads: 1, num_back_leads: 2 });
    scan.matrix[0][1] = scan.matrix[0][0].map((sample) => ({ ...sample }));
    expect(issuesOf(dataMatrixSchema, scan)).toEqual([]);
  });

  it('a missing setting stops the record-level checks', () => {
    const scan = makeScan();
    const { shunt_resistor, ...settings } = scan.measurement_settings;
    expect(shunt_resistor).toBe(140);
    scan.matrix.pop();
    expect(issuesOf(dataMatrixSchema, { ...scan, measurement_settings: settings })).toEqual([
      'measurement_settings.shunt_resistor: Required',
    ]);
  });

  it('fromJSON names both failed record checks, dimensions first, one per line', () => {
    const scan = makeScan();
    scan.measurement_settings.num_back_leads = 8;
    scan.matrix[0][0][1].timestamp_ms = scan.matrix[0][0][0].timestamp_ms;
    expect(() => DataMatrix.fromJSON(scan)).toThrow(
      new Error(
        'Data matrix dimensions do not match measurement settings\n' +
          'Timestamps are not monotonically increasing within each lead pair',
      ),
    );
  });

  it('the constructor gives one message for every fault', () => {
    expect(() => new DataMatrix(onePair(at(5, 4)))).toThrow(
      new Error('Failed to parse data matrix from serialized data matrix data!'),
    );
    expect(() => new DataMatrix({} as SerializedDataMatrix)).toThrow(
      'Failed to parse data matrix from serialized data matrix data!',
    );
  });
});

describe('quick check of plain scans', () => {
  type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
  const fresh = (): Json => JSON.parse(JSON.stringify(makeScan()));
  const sample = (scan: Json, f = 2, b = 3, s = 1): Json => scan.matrix[f][b][s];
  // Each case changes a scan as a device, a file or a hostile answer might.
  const cases: [string, (scan: Json) => unknown][] = [
    ['unchanged', (scan) => scan],
    ['no timestamps', (scan) => { for (const row of scan.matrix) for (const pair of row) for (const x of pair) delete x.timestamp_ms; return scan; }],
    ['a commutation delay of zero', (scan) => { scan.measurement_settings.commutation_delay_ms = 0; return scan; }],
    ['an extra key on the scan', (scan) => ({ ...scan, extra: 1 })],
    ['an extra setting', (scan) => { scan.measurement_settings.extra = 1; return scan; }],
    ['an extra key on a sample', (scan) => { sample(scan).extra = 1; return scan; }],
    ['a sample named __proto__ key', () => JSON.parse(JSON.stringify(makeScan()).replace('"sample_value":0,', '"__proto__":{},"sample_value":0,'))],
    ['a value as text', (scan) => { sample(scan).sample_value = '5'; return scan; }],
    ['a value that is not a number', (scan) => { sample(scan).sample_value = Number.NaN; return scan; }],
    ['an infinite value', (scan) => { sample(scan).sample_value = Infinity; return scan; }],
    ['a missing value', (scan) => { delete sample(scan).sample_value; return scan; }],
    ['a timestamp of zero', (scan) => { sample(scan, 0, 0, 0).timestamp_ms = 0; return scan; }],
    ['a fractional timestamp', (scan) => { sample(scan).timestamp_ms += 0.5; return scan; }],
    ['a timestamp repeated within a pair', (scan) => { sample(scan, 1, 1, 2).timestamp_ms = sample(scan, 1, 1, 1).timestamp_ms; return scan; }],
    ['a timestamp key without a value', (scan) => { sample(scan).timestamp_ms = undefined; return scan; }],
    ['no front leads', (scan) => { scan.measurement_settings.num_front_leads = 0; return scan; }],
    ['a fractional lead count', (scan) => { scan.measurement_settings.num_back_leads = 6.5; return scan; }],
    ['a setting as text', (scan) => { scan.measurement_settings.num_samples_per_pair = '5'; return scan; }],
    ['an infinite voltage', (scan) => { scan.measurement_settings.input_bus_voltage = Infinity; return scan; }],
    ['a missing setting', (scan) => { delete scan.measurement_settings.shunt_resistor; return scan; }],
    ['a row too few', (scan) => { scan.matrix.pop(); return scan; }],
    ['a pair with a sample too few', (scan) => { scan.matrix[6][6].pop(); return scan; }],
    ['a hole in a pair', (scan) => { delete scan.matrix[3][3][2]; return scan; }],
    ['a sample that is null', (scan) => { scan.matrix[3][3][2] = null; return scan; }],
    ['a sample that is a list', (scan) => { scan.matrix[3][3][2] = [1]; return scan; }],
    ['a sample without a prototype', (scan) => { scan.matrix[3][3][2] = Object.assign(Object.create(null), sample(scan, 3, 3, 2)); return scan; }],
    ['a sample of a class', (scan) => { scan.matrix[3][3][2] = Object.assign(new (class Sample {})(), sample(scan, 3, 3, 2)); return scan; }],
    ['settings that are null', (scan) => { scan.measurement_settings = null; return scan; }],
    ['a matrix that is an object', (scan) => { scan.matrix = { 0: scan.matrix[0] }; return scan; }],
  ];

  it.each(cases)('%s: passes quickly only what the schema passes, and the matrix answers as the schema does', (_, change) => {
    const scan = change(fresh());
    const schema = dataMatrixSchema.safeParse(scan);
    if (isPlainDataMatrix(scan)) expect(schema.success).toBe(true);
    const matrix = DataMatrix.safeFromJSON(scan);
    expect(matrix.success).toBe(schema.success);
    if (!matrix.success && !schema.success) expect(matrix.error.issues).toEqual(schema.error.issues);
    if (matrix.success && schema.success) expect(matrix.data.dataMatrix).toEqual(schema.data);
  });

  const DAY = 24 * 60 * 60 * 1000;
  const outOfRange: [string, (scan: Json) => Json][] = [
    ['a value past a million', (scan) => { sample(scan).sample_value = 1_000_000.5; return scan; }],
    ['a value past minus a million', (scan) => { sample(scan).sample_value = -2e6; return scan; }],
    ['33 front leads', (scan) => { scan.measurement_settings.num_front_leads = 33; return scan; }],
    ['33 samples a pair', (scan) => { scan.measurement_settings.num_samples_per_pair = 33; return scan; }],
    ['a delay of over a minute', (scan) => { scan.measurement_settings.commutation_delay_ms = 60_001; return scan; }],
    ['a bus voltage of 1001', (scan) => { scan.measurement_settings.input_bus_voltage = 1001; return scan; }],
    ['a shunt of minus 1e300', (scan) => { scan.measurement_settings.shunt_resistor = -1e300; return scan; }],
    ['a scale factor that is not finite', (scan) => { scan.measurement_settings.voltage_measurement_scale_factor = -Infinity; return scan; }],
    ['a timestamp past what a double holds exactly', (scan) => { sample(scan, 6, 6, 4).timestamp_ms = 2 ** 60; return scan; }],
    ['samples taken over a day apart', (scan) => { sample(scan, 6, 6, 4).timestamp_ms = sample(scan, 0, 0, 0).timestamp_ms + DAY + 1; return scan; }],
    ['samples taken over a day from now', (scan) => { for (const row of scan.matrix) for (const pair of row) for (const x of pair) x.timestamp_ms += Date.now() + DAY; return scan; }],
    ['33 rows of 33 pairs of 33 samples', () => ({ ...fresh(), matrix: Array.from({ length: 33 }, () => Array.from({ length: 33 }, () => Array.from({ length: 33 }, () => ({ sample_value: 1 })))) })],
  ];
  const atTheEdges: [string, (scan: Json) => Json][] = [
    ['values of plus and minus a million', (scan) => { sample(scan, 0, 0, 0).sample_value = 1_000_000; sample(scan, 6, 6, 4).sample_value = -1_000_000; return scan; }],
    ['samples taken a day apart', (scan) => { sample(scan, 6, 6, 4).timestamp_ms = sample(scan, 0, 0, 0).timestamp_ms + DAY; return scan; }],
    ['samples taken now', (scan) => { for (const row of scan.matrix) for (const pair of row) for (const x of pair) x.timestamp_ms += Date.now(); return scan; }],
  ];

  it.each(outOfRange)('%s: refused by the quick check and by the schema alike', (_, change) => {
    const scan = change(fresh());
    expect(isPlainDataMatrix(scan)).toBe(false);
    expect(dataMatrixSchema.safeParse(scan).success).toBe(false);
  });

  it.each(atTheEdges)('%s: passed by the quick check and by the schema alike', (_, change) => {
    const scan = change(fresh());
    expect(isPlainDataMatrix(scan)).toBe(true);
    expect(dataMatrixSchema.safeParse(scan).success).toBe(true);
  });

  it('takes a plain scan, as the device and the server send it, without the schema and keeps the very object', () => {
    for (const scan of [fresh(), cases[1]![1](fresh()), cases[2]![1](fresh())]) {
      expect(isPlainDataMatrix(scan)).toBe(true);
      const parse = vi.spyOn(dataMatrixSchema, 'safeParse');
      const matrix = DataMatrix.safeFromJSON(scan);
      expect(matrix.success && matrix.data.dataMatrix).toBe(scan);
      expect(parse).not.toHaveBeenCalled();
      parse.mockRestore();
    }
  });
});

describe('DataMatrix', () => {
  it('keeps the very object it was given and checks it only once', () => {
    // A sample of no prototype: the schema's to judge, not the quick check's.
    const scan = makeScan(() => 1);
    scan.matrix[0]![0]![0] = Object.assign(Object.create(null) as object, { sample_value: 1 });
    const parse = vi.spyOn(dataMatrixSchema, 'safeParse');
    const first = new DataMatrix(scan);
    const second = DataMatrix.fromJSON(scan);
    expect(first.dataMatrix).toBe(scan);
    expect(second.toJSON()).toBe(scan);
    expect(DataMatrix.toJSON(first)).toBe(scan);
    expect(parse).toHaveBeenCalledTimes(1);
  });

  it('writes the input key order back unchanged', () => {
    const text =
      '{"measurement_settings":{"shunt_resistor":140,"num_front_leads":1,"num_back_leads":1,' +
      '"num_samples_per_pair":2,"commutation_delay_ms":22,"inter_sample_delay_ms":100,' +
      '"input_bus_voltage":4.9875,"voltage_measurement_scale_factor":0.001},' +
      '"matrix":[[[{"timestamp_ms":1000,"sample_value":1234},{"sample_value":1236,"timestamp_ms":1100}]]]}';
    const dataMatrix = DataMatrix.fromJSON(JSON.parse(text));
    expect(dataMatrix.toString()).toBe(text);
    expect(JSON.stringify({ scan: dataMatrix })).toBe(`{"scan":${text}}`);
    expect(dataMatrix.toDownloadDataURI()).toBe(`data:text/json;charset=utf-8,${encodeURIComponent(text)}`);
  });

  it('gives its text as a JSON blob', async () => {
    const dataMatrix = new DataMatrix(onePair(at(1)));
    const blob = dataMatrix.toBlob();
    expect(blob.type).toBe('application/json');
    expect(await blob.text()).toBe(dataMatrix.toString());
  });

  it.each([
    ['f*35+b*5+s over 7 x 7 x 5', makeScan(), { mean: 122, min: 0, max: 244, variance: 5002 }],
    ['a single sample of 4', onePair([{ sample_value: 4 }]), { mean: 4, min: 4, max: 4, variance: 0 }],
    ['1, 2, 3, 4 in one pair (population variance)', onePair([1, 2, 3, 4].map((sample_value) => ({ sample_value }))), { mean: 2.5, min: 1, max: 4, variance: 1.25 }],
    ['negative values', onePair([-3, -1].map((sample_value) => ({ sample_value }))), { mean: -2, min: -3, max: -1, variance: 1 }],
  ])('statistics of %s', (_, scan, expected) => {
    const dataMatrix = new DataMatrix(scan);
    expect(dataMatrix.mean()).toBe(expected.mean);
    expect(dataMatrix.min()).toBe(expected.min);
    expect(dataMatrix.max()).toBe(expected.max);
    expect(dataMatrix.variance()).toBeCloseTo(expected.variance, 10);
    expect(dataMatrix.std_dev()).toBeCloseTo(Math.sqrt(expected.variance), 10);
    expect(dataMatrix.summary_stats).toEqual({
      ...expected,
      variance: dataMatrix.variance(),
      std_dev: dataMatrix.std_dev(),
    });
  });

  it('uses a mean or variance it is given', () => {
    const dataMatrix = new DataMatrix(onePair([1, 3].map((sample_value) => ({ sample_value }))));
    expect(dataMatrix.variance(0)).toBe(5);
    expect(dataMatrix.std_dev(16)).toBe(4);
  });

  it.each([
    [7, 0, 'Invalid front lead index: 7'],
    [-1, 0, 'Invalid front lead index: -1'],
    [0, -1, 'Invalid back lead index: -1'],
    [0, 7, 'Invalid back lead index: 7'],
    [Number.NaN, 0, 'Invalid front lead index: NaN'],
  ])('getPair(%s, %s) fails with %j', (front, back, message) => {
    expect(() => new DataMatrix(makeScan()).getPair(front, back)).toThrow(new Error(message));
  });

  it('getPair returns the stored samples of a pair', () => {
    const scan = makeScan();
    const pair = new DataMatrix(scan).getPair(2, 5);
    expect(pair).toBe(scan.matrix[2][5]);
    expect(pair.map((sample) => sample.sample_value)).toEqual([95, 96, 97, 98, 99]);
  });

  it('setSampleValue edits in place and refuses what would break the scan', () => {
    const scan = makeScan();
    const dataMatrix = new DataMatrix(scan);
    expect(dataMatrix.max()).toBe(244);
    expect(dataMatrix.pairMean(6, 6)).toBe(242);
    dataMatrix.setSampleValue(6, 6, 4, 1000);
    expect(scan.matrix[6][6][4].sample_value).toBe(1000);
    // Statistics and pair means see the edit, also through another wrapper of the same scan.
    expect(dataMatrix.max()).toBe(1000);
    expect(new DataMatrix(scan).pairMean(6, 6)).toBe((240 + 241 + 242 + 243 + 1000) / 5);
    expect(() => dataMatrix.setSampleValue(7, 0, 0, 1)).toThrow('Invalid front lead index: 7');
    expect(() => dataMatrix.setSampleValue(0, 7, 0, 1)).toThrow('Invalid back lead index: 7');
    expect(() => dataMatrix.setSampleValue(0, 0, 5, 1)).toThrow('Invalid sample index: 5');
    expect(() => dataMatrix.setSampleValue(0, 0, 1.5, 1)).toThrow('Invalid sample index: 1.5');
    expect(() => dataMatrix.setSampleValue(0, 0, 0, Number.NaN)).toThrow('Invalid sample value: NaN');
  });
});

describe('FlatDataMatrix', () => {
  it('lists samples front, back, sample, counting from 0', () => {
    const flat = FlatDataMatrix.fromSerializedDataMatrix(makeScan());
    expect(flat.flattened).toHaveLength(245);
    expect(flat.flattened[0]).toEqual({ sample_value: 0, timestamp_ms: 1000, front_lead: 0, back_lead: 0, sample_number: 0 });
    expect(flat.flattened[244]).toMatchObject({ sample_value: 244, front_lead: 6, back_lead: 6, sample_number: 4 });
    expect(flat.flattened.map((entry) => entry.sample_value)).toEqual(Array.from({ length: 245 }, (_, i) => i));
    for (const entry of flat.flattened) expect(flatMeasurementSampleSchema.safeParse(entry).success).toBe(true);
    expect(flat.measurement_settings).toBe(flat.dataMatrix.measurement_settings);
  });

  it('makes times relative to the earliest stamped sample', () => {
    const flat = FlatDataMatrix.fromJSON(onePair(at(undefined, 500, 700)));
    expect(flat.flat_with_relative_timestamps.map((entry) => entry.timestamp_ms)).toEqual([undefined, 0, 200]);
    expect(flat.flat_with_relative_timestamps[0]).not.toHaveProperty('timestamp_ms');
    expect(flat.flat_with_absolute_timestamps.map((entry) => entry.timestamp_ms)).toEqual([undefined, 500, 700]);
  });
});

describe('UUID_Utils', () => {
  it('makes random version-4 ids', () => {
    const ids = new Set(Array.from({ length: 100 }, () => uuid()));
    expect(ids.size).toBe(100);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(UUID_Utils.generate()).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each([
    [42, false],
    [undefined, false],
    ['not-a-uuid', false],
    ['C232AB00-9414-11EC-B3C8-9F6BDECED846', true],
    ['c232ab00-9414-11ec-b3c8-9f6bdeced846', true],
    ['c232ab00-9414-11ec-b3c8-9f6bdeced84', false],
  ])('validate(%j) is %s', (candidate, expected) => {
    expect(UUID_Utils.validate(candidate)).toBe(expected);
  });

  it('uses the generator and validator it is given', () => {
    let count = 0;
    const utils = new UUID_Utils(() => `id-${++count}`, (text) => text.startsWith('id-'));
    expect([utils.generate(), utils.generate()]).toEqual(['id-1', 'id-2']);
    expect(utils.validate('id-9')).toBe(true);
    expect(utils.validate('x')).toBe(false);
    const throwing = new UUID_Utils(undefined, () => {
      throw new Error('broken');
    });
    expect(throwing.validate('id')).toBe(false);
  });

  it('refuses a generator that is not a function, or that gives no text', () => {
    expect(() => new UUID_Utils('abc' as never)).toThrow(new Error('Invalid UUID generator received by UUID_Utils'));
    expect(() => new UUID_Utils((() => 7) as never).generate()).toThrow(
      new Error('[UUID_Utils] Expected UUID generator function to produce a string'),
    );
  });
});
