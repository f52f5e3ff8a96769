import { DataMatrix } from './DataMatrix';
import type { FlatMeasurementSample, MeasurementSettings, SerializedDataMatrix } from './schema';

/** A scan as one list of samples, front lead first, then back lead, then sample. */
export class FlatDataMatrix {
  readonly dataMatrix: DataMatrix;
  readonly flattened: FlatMeasurementSample[];

  constructor(dataMatrix: DataMatrix) {
    this.dataMatrix = dataMatrix;
    this.flattened = FlatDataMatrix.flatten(dataMatrix);
  }

  static fromJSON(json: unknown): FlatDataMatrix {
    return new FlatDataMatrix(DataMatrix.fromJSON(json));
  }

  static fromDataMatrix(dataMatrix: DataMatrix): FlatDataMatrix {
    return new FlatDataMatrix(dataMatrix);
  }

  static fromSerializedDataMatrix(serialized: SerializedDataMatrix): FlatDataMatrix {
    return new FlatDataMatrix(new DataMatrix(serialized));
  }

  static flatten(dataMatrix: DataMatrix): FlatMeasurementSample[] {
    const { num_front_leads, num_back_leads } = dataMatrix.measurement_settings;
    const flattened: FlatMeasurementSample[] = [];
    for (let front_lead = 0; front_lead < num_front_leads; front_lead++) {
      const row = dataMatrix.matrix[front_lead];
      if (!row) throw new Error(`Failed to find matching front lead at index: ${front_lead}`);
      for (let back_lead = 0; back_lead < num_back_leads; back_lead++) {
        const pair = row[back_lead];
        if (!pair) throw new Error(`Failed to find matching back lead at index: ${back_lead}`);
        for (let sample_number = 0; sample_number < pair.length; sample_number++) {
          const sample = pair[sample_number];
          if (!sample) {
            throw new Error(
              `Failed to find matching sample at index: ${sample_number} (F${front_lead}/B${back_lead})`,
            );
          }
          flattened.push({ ...sample, front_lead, back_lead, sample_number });
        }
      }
    }
    return flattened;
  }

  get measurement_settings(): MeasurementSettings {
    return this.dataMatrix.measurement_settings;
  }

  get flat_with_absolute_timestamps(): FlatMeasurementSample[] {
    return this.flattened;
  }

  /** Times from the scan's earliest stamped sample; unstamped samples stay unstamped. */
  get flat_with_relative_timestamps(): FlatMeasurementSample[] {
    if (this.flattened.length === 0) throw new Error('No samples in data matrix');
    let earliest = Infinity;
    for (const entry of this.flattened) {
      if (entry.timestamp_ms !== undefined && entry.timestamp_ms < earliest) {
        earliest = entry.timestamp_ms;
      }
    }
    // Copies with the stamp replaced in place, so an entry keeps its shape and key order.
    return this.flattened.map((entry) =>
      entry.timestamp_ms === undefined
        ? { ...entry }
        : { ...entry, timestamp_ms: entry.timestamp_ms - earliest },
    );
  }
}
