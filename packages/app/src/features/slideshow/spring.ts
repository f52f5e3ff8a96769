/**
 * Positions of a damped spring (mass 1) released at `from` with no speed and
 * settling at 0, sampled over its course: the keyframes of a slide's movement.
 */
export function springOffsets(from: number, { stiffness = 300, damping = 30, steps = 40 } = {}): { offsets: number[]; durationMs: number } {
  const omega = Math.sqrt(stiffness);
  const zeta = damping / (2 * omega);
  // Time until the spring stays within 0.1 % of its travel.
  const durationS = Math.min(2, 6.9 / (zeta * omega));
  const position = (t: number): number => {
    if (zeta < 1) {
      const omegaD = omega * Math.sqrt(1 - zeta * zeta);
      return Math.exp(-zeta * omega * t) * (Math.cos(omegaD * t) + ((zeta * omega) / omegaD) * Math.sin(omegaD * t));
    }
    return Math.exp(-omega * t) * (1 + omega * t);
  };
  const offsets = Array.from({ length: steps + 1 }, (_, i) => (i === steps ? 0 : from * position((durationS * i) / steps)));
  return { offsets, durationMs: durationS * 1000 };
}
