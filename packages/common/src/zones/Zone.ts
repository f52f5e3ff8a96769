import type { DataMatrix } from '../data_matrix/DataMatrix';

export interface WeightedZonePair {
  front_index: number;
  back_index: number;
  contribution_weight: number;
}

/** The older weighted zone: a weighted mean of pair means. */
export class Zone {
  readonly name: string;
  readonly pairs_included: WeightedZonePair[];

  constructor(name: string, ...pairs: WeightedZonePair[]) {
    this.name = name;
    this.pairs_included = pairs;
  }

  calculateZoneMeanConductivity(matrix: DataMatrix): number {
    let weighted = 0;
    let weights = 0;
    for (const { front_index, back_index, contribution_weight } of this.pairs_included) {
      const pair = matrix.getPair(front_index, back_index);
      const mean = pair.reduce((sum, sample) => sum + sample.sample_value, 0) / pair.length;
      weighted += mean * contribution_weight;
      weights += contribution_weight;
    }
    return weighted / weights;
  }
}
