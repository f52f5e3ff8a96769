// The pure parts of the organ charts: the vertical range, the pie's slices and
// the colour of a slice's label.
import { ORGAN_VALUE_BANDS, organValueBand, type OrganValueBand } from './organBands';
import type { OrganValues } from './computeOrganValues';
import { organChartLabel } from './organTable';

export interface OrganChartPoint {
  id: string;
  label: string;
  value: number;
}

export const organChartPoints = (values: OrganValues): OrganChartPoint[] =>
  Object.entries(values).map(([id, value]) => ({ id, label: organChartLabel(id), value }));

/** 0 to 100 without values; otherwise from min(values, 30) down to a multiple of 5 to max(values, 170) up to one. */
export function organChartRange(values: readonly number[]): [number, number] {
  const finite = values.filter(Number.isFinite);
  if (values.length === 0) return [0, 100];
  return [Math.floor(Math.min(30, ...finite) / 5) * 5, Math.ceil(Math.max(170, ...finite) / 5) * 5];
}

export interface OrganPieSlice {
  band: OrganValueBand;
  count: number;
}

/** Organs counted per band, in band order; bands without an organ are left out. */
export function organPieSlices(values: OrganValues): OrganPieSlice[] {
  const counts = new Map<OrganValueBand, number>();
  for (const value of Object.values(values)) {
    const band = organValueBand(value);
    if (band) counts.set(band, (counts.get(band) ?? 0) + 1);
  }
  return ORGAN_VALUE_BANDS.flatMap((band) => (counts.has(band) ? [{ band, count: counts.get(band)! }] : []));
}

/** Text on a slice: toward black on light colours and on thin slices (drawn outside), toward white otherwise. */
export function organPieLabelColor(sliceColor: string, share: number): string {
  const [r, g, b] = [1, 3, 5].map((at) => Number.parseInt(sliceColor.slice(at, at + 2), 16));
  const luminance = 0.299 * r + 0.587 * g + 0.114 * b;
  const toward = luminance > 150 || share < 0.03 ? (c: number) => c * 0.48 : (c: number) => c + (255 - c) * 0.8;
  return `rgb(${[r, g, b].map((c) => Math.round(toward(c))).join(', ')})`;
}

export const PIE_OUTER_RADIUS = 170;

/** Where a slice's label stands and how it is written. */
export function organPieLabelPlacement(share: number) {
  const inside = share > 0.03;
  return inside
    ? { radius: PIE_OUTER_RADIUS - 36, fontSize: 11 + 24 * share }
    : { radius: PIE_OUTER_RADIUS + 20, fontSize: 12 };
}
