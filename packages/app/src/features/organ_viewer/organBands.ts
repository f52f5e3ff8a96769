// The nine colour bands of organ values, shared by the organ charts and the 3D body.

export interface OrganValueBand {
  /** Lowest value of the band; none for the first. */
  min?: number;
  /** Upper bound + 0.999, so a whole number belongs to exactly one band; none for the last. */
  max?: number;
  color: string;
  label: string;
}

export const ORGAN_VALUE_BANDS: readonly OrganValueBand[] = [
  { max: 44.999, color: '#5e005d', label: '<45' },
  { min: 45, max: 59.999, color: '#7522e5', label: '45–59' },
  { min: 60, max: 74.999, color: '#046bde', label: '60–74' },
  { min: 75, max: 89.999, color: '#35e5f5', label: '75–89' },
  { min: 90, max: 109.999, color: '#9fd998', label: '90–109' },
  { min: 110, max: 124.999, color: '#f4eb56', label: '110–124' },
  { min: 125, max: 139.999, color: '#ff987c', label: '125–139' },
  { min: 140, max: 154.999, color: '#c33e0a', label: '140–154' },
  { min: 155, color: '#8f0000', label: '155+' },
];

/** The band of a value; negative values, unbounded values and values that are not numbers have none. */
export function organValueBand(value: number): OrganValueBand | undefined {
  if (!Number.isFinite(value)) return undefined;
  return ORGAN_VALUE_BANDS.find((band) => value >= (band.min ?? 0) && (band.max === undefined || value <= band.max));
}

const BODY_STEPS: readonly [number, number][] = [
  [45, 0x5e005d],
  [60, 0x7522e5],
  [75, 0x046bde],
  [90, 0x35e5f5],
  [110, 0x9fd998],
  [125, 0xf4eb56],
  [140, 0xff987c],
  [155, 0xc33e0a],
];

/** The colour of an organ's material in the 3D body: the first step the value is below, else the last band's. */
export function organBodyColor(value: number): number {
  return BODY_STEPS.find(([below]) => value < below)?.[1] ?? 0x8f0000;
}
