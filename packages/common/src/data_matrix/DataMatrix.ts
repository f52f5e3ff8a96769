import type { ZodError } from 'zod';
import {
  dataMatrixSchema,
  isPlainDataMatrix,
  type MeasurementSample,
  type MeasurementSettings,
  type SerializedDataMatrix,
} from './schema';

export interface DataMatrixSummaryStats {
  min: number;
  max: number;
  mean: number;
  variance: number;
  std_dev: number;
}

/**
 * Scans that have passed the schema. A session re-evaluates every zone on every
 * scan whenever a new one arrives, so each scan object is checked once when it
 * enters the system and never again. Scans are treated as immutable once
 * checked; `setSampleValue` is the one sanctioned edit and keeps them valid.
 */
const checkedScans = new WeakSet<object>();

/**
 * The sample values of each checked scan, packed in front, back, sample order.
 * The whole-scan statistics run for every zone of every scan; reading a packed
 * array instead of 245 scattered sample objects is what keeps a session of a
 * thousand scans quick. `setSampleValue` drops the entry it makes stale.
 */
const packedValues = new WeakMap<object, Float64Array>();

function issueMessages(error: ZodError): string {
  return error.issues.map((issue) => issue.message).join('\n');
}

export class DataMatrix {
  /** The caller's own object, kept as given so that its key order survives a round trip. */
  readonly dataMatrix: SerializedDataMatrix;

  constructor(serialized: SerializedDataMatrix) {
    if (!checkedScans.has(serialized as object)) {
      const result = isPlainDataMatrix(serialized) ? { success: true as const } : dataMatrixSchema.safeParse(serialized);
      if (!result.success) {
        console.error(
          'Failed to parse data matrix from serialized data matrix data: ',
          result.error,
        );
        throw new Error('Failed to parse data matrix from serialized data matrix data!');
      }
      checkedScans.add(serialized);
    }
    this.dataMatrix = serialized;
  }

  /** Like the constructor, but a failure names every failed check, one per line. */
  static fromJSON(json: unknown): DataMatrix {
    if (typeof json === 'object' && json !== null && checkedScans.has(json)) {
      return new DataMatrix(json as SerializedDataMatrix);
    }
    if (isPlainDataMatrix(json)) {
      checkedScans.add(json);
      return new DataMatrix(json);
    }
    const result = dataMatrixSchema.safeParse(json);
    if (!result.success) throw new Error(issueMessages(result.error));
    checkedScans.add(json as object);
    return new DataMatrix(json as SerializedDataMatrix);
  }

  /**
   * Checks `json` once and gives the matrix of the checked data, or the
   * schema's problems; the matrix does not check the data again.
   */
  static safeFromJSON(json: unknown): { success: true; data: DataMatrix } | { success: false; error: ZodError } {
    if (isPlainDataMatrix(json)) {
      checkedScans.add(json);
      return { success: true, data: new DataMatrix(json) };
    }
    const result = dataMatrixSchema.safeParse(json);
    if (!result.success) return { success: false, error: result.error };
    checkedScans.add(result.data);
    return { success: true, data: new DataMatrix(result.data) };
  }

  static toJSON(dataMatrix: DataMatrix): SerializedDataMatrix {
    return dataMatrix.dataMatrix;
  }

  toJSON(): SerializedDataMatrix {
    return this.dataMatrix;
  }

  get matrix(): SerializedDataMatrix['matrix'] {
    return this.dataMatrix.matrix;
  }

  get measurement_settings(): MeasurementSettings {
    return this.dataMatrix.measurement_settings;
  }

  getPair(frontLeadIndex: number, backLeadIndex: number): MeasurementSample[] {
    const settings = this.dataMatrix.measurement_settings;
    if (!(frontLeadIndex >= 0 && frontLeadIndex < settings.num_front_leads)) {
      throw new Error(`Invalid front lead index: ${frontLeadIndex}`);
    }
    if (!(backLeadIndex >= 0 && backLeadIndex < settings.num_back_leads)) {
      throw new Error(`Invalid back lead index: ${backLeadIndex}`);
    }
    const row = this.dataMatrix.matrix[frontLeadIndex];
    if (!row) throw new Error(`Failed to find matching front lead at index: ${frontLeadIndex}`);
    const pair = row[backLeadIndex];
    if (!pair) throw new Error(`Failed to find matching back lead at index: ${backLeadIndex}`);
    return pair;
  }

  /** The sample values in front, back, sample order, read through the settings' counts. */
  private values(): Float64Array {
    const cached = packedValues.get(this.dataMatrix);
    if (cached) return cached;
    const { num_front_leads, num_back_leads, num_samples_per_pair } =
      this.dataMatrix.measurement_settings;
    const matrix = this.dataMatrix.matrix;
    const values = new Float64Array(num_front_leads * num_back_leads * num_samples_per_pair);
    let n = 0;
    for (let f = 0; f < num_front_leads; f++) {
      const row = matrix[f];
      for (let b = 0; b < num_back_leads; b++) {
        const pair = row[b];
        for (let s = 0; s < num_samples_per_pair; s++) values[n++] = pair[s].sample_value;
      }
    }
    packedValues.set(this.dataMatrix, values);
    return values;
  }

  /**
   * The mean of one pair's samples, with `getPair`'s index checks; reads the
   * packed values, as zone equations ask for pair means on every scan.
   */
  pairMean(frontLeadIndex: number, backLeadIndex: number): number {
    const pair = this.getPair(frontLeadIndex, backLeadIndex);
    const { num_back_leads, num_samples_per_pair } = this.dataMatrix.measurement_settings;
    const values = this.values();
    const start = (frontLeadIndex * num_back_leads + backLeadIndex) * num_samples_per_pair;
    let sum = 0;
    for (let i = start; i < start + pair.length; i++) sum += values[i];
    return sum / pair.length;
  }

  mean(): number {
    const values = this.values();
    let sum = 0;
    for (let i = 0; i < values.length; i++) sum += values[i];
    return sum / values.length;
  }

  min(): number {
    const values = this.values();
    let min = Infinity;
    for (let i = 0; i < values.length; i++) if (values[i] < min) min = values[i];
    return min;
  }

  max(): number {
    const values = this.values();
    let max = -Infinity;
    for (let i = 0; i < values.length; i++) if (values[i] > max) max = values[i];
    return max;
  }

  /** Population variance: every sample is measured, none is a draw from a larger set. */
  variance(mean?: number): number {
    const m = typeof mean === 'number' ? mean : this.mean();
    const values = this.values();
    let squares = 0;
    for (let i = 0; i < values.length; i++) squares += (values[i] - m) * (values[i] - m);
    return squares / values.length;
  }

  std_dev(variance?: number): number {
    return Math.sqrt(typeof variance === 'number' ? variance : this.variance());
  }

  get summary_stats(): DataMatrixSummaryStats {
    const mean = this.mean();
    const variance = this.variance(mean);
    return { min: this.min(), max: this.max(), mean, variance, std_dev: this.std_dev(variance) };
  }

  toString(): string {
    return JSON.stringify(this.dataMatrix);
  }

  toBlob(): Blob {
    return new Blob([this.toString()], { type: 'application/json' });
  }

  toDownloadDataURI(): string {
    return `data:text/json;charset=utf-8,${encodeURIComponent(this.toString())}`;
  }

  setSampleValue(
    front_index: number,
    back_index: number,
    sample_index: number,
    new_value: number,
  ): void {
    const settings = this.dataMatrix.measurement_settings;
    if (!isIndexBelow(front_index, settings.num_front_leads)) {
      throw new Error(`Invalid front lead index: ${front_index}`);
    }
    if (!isIndexBelow(back_index, settings.num_back_leads)) {
      throw new Error(`Invalid back lead index: ${back_index}`);
    }
    if (!isIndexBelow(sample_index, settings.num_samples_per_pair)) {
      throw new Error(`Invalid sample index: ${sample_index}`);
    }
    // The scan stays marked as checked, so the edit must keep it valid.
    if (typeof new_value !== 'number' || Number.isNaN(new_value)) {
      throw new Error(`Invalid sample value: ${String(new_value)}`);
    }
    this.getPair(front_index, back_index)[sample_index].sample_value = new_value;
    packedValues.delete(this.dataMatrix);
  }
}

function isIndexBelow(index: number, count: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < count;
}
