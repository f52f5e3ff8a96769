// Mesh building blocks for the body model: closed ellipsoids, tubes along a
// path and vertical lofts, each a list of positions with triangle indices.
// Every shape wraps its seam onto shared vertices, so smooth normals computed
// from the faces show no crease.

export type Vec3 = readonly [number, number, number];

export interface MeshData {
  positions: number[];
  indices: number[];
}

const add = (a: Vec3, b: Vec3): Vec3 => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const sub = (a: Vec3, b: Vec3): Vec3 => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const scale = (a: Vec3, s: number): Vec3 => [a[0] * s, a[1] * s, a[2] * s];
const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a: Vec3, b: Vec3): Vec3 => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const length = (a: Vec3) => Math.sqrt(dot(a, a));
const normalize = (a: Vec3): Vec3 => {
  const l = length(a);
  return l === 0 ? [0, 1, 0] : scale(a, 1 / l);
};

export function merge(...parts: MeshData[]): MeshData {
  const out: MeshData = { positions: [], indices: [] };
  for (const part of parts) {
    const base = out.positions.length / 3;
    out.positions.push(...part.positions);
    for (const index of part.indices) out.indices.push(base + index);
  }
  return out;
}

/** Rotation about X, then Y, then Z (radians). */
function rotate(p: Vec3, [rx, ry, rz]: Vec3): Vec3 {
  let [x, y, z] = p;
  [y, z] = [y * Math.cos(rx) - z * Math.sin(rx), y * Math.sin(rx) + z * Math.cos(rx)];
  [x, z] = [x * Math.cos(ry) + z * Math.sin(ry), -x * Math.sin(ry) + z * Math.cos(ry)];
  [x, y] = [x * Math.cos(rz) - y * Math.sin(rz), x * Math.sin(rz) + y * Math.cos(rz)];
  return [x, y, z];
}

/** Quads between consecutive rings of `sides` vertices each, wrapping round. */
function stitchRings(indices: number[], first: number, ringCount: number, sides: number): void {
  for (let r = 0; r < ringCount - 1; r++) {
    for (let s = 0; s < sides; s++) {
      const a = first + r * sides + s;
      const b = first + r * sides + ((s + 1) % sides);
      const c = a + sides;
      const d = b + sides;
      indices.push(a, b, c, b, d, c);
    }
  }
}

/** A fan from a pole vertex to a ring, facing down (the bottom cap) or up (the top cap). */
function capRing(indices: number[], pole: number, ring: number, sides: number, downward: boolean): void {
  for (let s = 0; s < sides; s++) {
    const a = ring + s;
    const b = ring + ((s + 1) % sides);
    if (downward) indices.push(pole, b, a);
    else indices.push(pole, a, b);
  }
}

export interface EllipsoidOptions {
  center: Vec3;
  radii: Vec3;
  rotation?: Vec3;
  /** Vertices round the equator; rings follow as half of it. */
  segments?: number;
}

export function ellipsoid({ center, radii, rotation = [0, 0, 0], segments }: EllipsoidOptions): MeshData {
  const largest = Math.max(...radii);
  const sides = segments ?? Math.min(28, Math.max(8, 2 * Math.round(4 + largest * 0.8)));
  const rings = Math.max(4, sides / 2);
  const positions: number[] = [];
  const indices: number[] = [];
  const place = (p: Vec3) => positions.push(...add(center, rotate(p, rotation)));
  place([0, -radii[1], 0]);
  for (let r = 1; r < rings; r++) {
    const phi = -Math.PI / 2 + (Math.PI * r) / rings;
    for (let s = 0; s < sides; s++) {
      const theta = (2 * Math.PI * s) / sides;
      place([radii[0] * Math.cos(phi) * Math.sin(theta), radii[1] * Math.sin(phi), radii[2] * Math.cos(phi) * Math.cos(theta)]);
    }
  }
  place([0, radii[1], 0]);
  capRing(indices, 0, 1, sides, true);
  stitchRings(indices, 1, rings - 1, sides);
  capRing(indices, 1 + (rings - 1) * sides, 1 + (rings - 2) * sides, sides, false);
  return { positions, indices };
}

/** Centripetal-free Catmull-Rom: `steps` points per segment through every given point. */
export function smoothPath(points: readonly Vec3[], steps = 4): Vec3[] {
  if (points.length < 3) return [...points];
  const out: Vec3[] = [];
  for (let i = 0; i < points.length - 1; i++) {
    const p0 = points[Math.max(0, i - 1)];
    const p1 = points[i];
    const p2 = points[i + 1];
    const p3 = points[Math.min(points.length - 1, i + 2)];
    for (let k = 0; k < steps; k++) {
      const t = k / steps;
      const t2 = t * t;
      const t3 = t2 * t;
      const at = (axis: 0 | 1 | 2) =>
        0.5 *
        (2 * p1[axis] +
          (-p0[axis] + p2[axis]) * t +
          (2 * p0[axis] - 5 * p1[axis] + 4 * p2[axis] - p3[axis]) * t2 +
          (-p0[axis] + 3 * p1[axis] - 3 * p2[axis] + p3[axis]) * t3);
      out.push([at(0), at(1), at(2)]);
    }
  }
  out.push(points[points.length - 1]);
  return out;
}

function lerpRadius(radii: readonly number[], along: number): number {
  if (radii.length === 1) return radii[0];
  const position = along * (radii.length - 1);
  const i = Math.min(radii.length - 2, Math.floor(position));
  const t = position - i;
  return radii[i] * (1 - t) + radii[i + 1] * t;
}

export interface TubeOptions {
  /** The path's corner points; the tube runs smoothly through them. */
  points: readonly Vec3[];
  /** Radius along the path, spread evenly from its start to its end. */
  radii: readonly number[];
  sides?: number;
  steps?: number;
}

/** A closed tube: rings along the path, framed by parallel transport so they never twist, capped at both ends. */
export function tube({ points, radii, sides = 10, steps = 4 }: TubeOptions): MeshData {
  const path = smoothPath(points, steps);
  const total = path.slice(1).reduce((sum, p, i) => sum + length(sub(p, path[i])), 0);
  const tangents = path.map((_, i) => normalize(sub(path[Math.min(path.length - 1, i + 1)], path[Math.max(0, i - 1)])));
  const first = tangents[0];
  let normal = normalize(cross(first, Math.abs(first[1]) < 0.9 ? [0, 1, 0] : [1, 0, 0]));
  const positions: number[] = [];
  const indices: number[] = [];
  let travelled = 0;
  path.forEach((p, i) => {
    if (i > 0) {
      travelled += length(sub(p, path[i - 1]));
      const t = tangents[i];
      normal = normalize(sub(normal, scale(t, dot(normal, t))));
    }
    const binormal = cross(tangents[i], normal);
    const radius = lerpRadius(radii, total === 0 ? 0 : travelled / total);
    for (let s = 0; s < sides; s++) {
      const theta = (2 * Math.PI * s) / sides;
      positions.push(...add(p, add(scale(normal, radius * Math.cos(theta)), scale(binormal, radius * Math.sin(theta)))));
    }
  });
  stitchRings(indices, 0, path.length, sides);
  const startPole = path.length * sides;
  positions.push(...sub(path[0], scale(tangents[0], lerpRadius(radii, 0) * 0.5)));
  const endPole = startPole + 1;
  positions.push(...add(path[path.length - 1], scale(tangents[path.length - 1], lerpRadius(radii, 1) * 0.5)));
  capRing(indices, startPole, 0, sides, false);
  capRing(indices, endPole, (path.length - 1) * sides, sides, true);
  return { positions, indices };
}

export interface LoftRing {
  y: number;
  /** Half-width across (X) and half-depth front to back (Z). */
  rx: number;
  rz: number;
  /** Centre's offset front to back. */
  cz?: number;
}

/** A vertical body of elliptic cross sections, smoothly interpolated between the given rings and capped. */
export function loft(rings: readonly LoftRing[], sides = 40, steps = 4): MeshData {
  const asPoints = rings.map((r): Vec3 => [r.rx, r.y, r.rz]);
  const offsets = smoothPath(rings.map((r): Vec3 => [r.cz ?? 0, r.y, 0]), steps);
  const sections = smoothPath(asPoints, steps);
  const positions: number[] = [];
  const indices: number[] = [];
  sections.forEach(([rx, y, rz], i) => {
    for (let s = 0; s < sides; s++) {
      const theta = (2 * Math.PI * s) / sides;
      positions.push(rx * Math.sin(theta), y, offsets[i][0] + rz * Math.cos(theta));
    }
  });
  stitchRings(indices, 0, sections.length, sides);
  const bottom = sections.length * sides;
  positions.push(0, sections[0][1], offsets[0][0]);
  positions.push(0, sections[sections.length - 1][1], offsets[offsets.length - 1][0]);
  capRing(indices, bottom, 0, sides, true);
  capRing(indices, bottom + 1, (sections.length - 1) * sides, sides, false);
  return { positions, indices };
}

/** The same shape mirrored to the other side of the body (X negated, faces turned back outward). */
export function mirrorX(mesh: MeshData): MeshData {
  const positions = mesh.positions.map((v, i) => (i % 3 === 0 ? -v : v));
  const indices: number[] = [];
  for (let i = 0; i < mesh.indices.length; i += 3) indices.push(mesh.indices[i], mesh.indices[i + 2], mesh.indices[i + 1]);
  return { positions, indices };
}

/** A shape and its mirror image, for the paired organs and limbs. */
export const pair = (mesh: MeshData): MeshData => merge(mesh, mirrorX(mesh));

/** Smooth per-vertex normals: the area-weighted sum of the faces around each vertex. */
export function vertexNormals({ positions, indices }: MeshData): number[] {
  const normals = new Array<number>(positions.length).fill(0);
  const at = (i: number): Vec3 => [positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]];
  for (let f = 0; f < indices.length; f += 3) {
    const [a, b, c] = [indices[f], indices[f + 1], indices[f + 2]];
    const n = cross(sub(at(b), at(a)), sub(at(c), at(a)));
    for (const v of [a, b, c]) for (let k = 0; k < 3; k++) normals[3 * v + k] += n[k];
  }
  for (let v = 0; v < normals.length; v += 3) {
    const n = normalize([normals[v], normals[v + 1], normals[v + 2]]);
    normals[v] = n[0];
    normals[v + 1] = n[1];
    normals[v + 2] = n[2];
  }
  return normals;
}
