// The icon glyphs, drawn on a 512-unit grid (y grows downwards, as in an SVG
// icon) out of a few plain shapes. Only the font build reads this file.
//
// A glyph is a list of closed contours. The font fills by the non-zero rule, so
// overlapping filled contours merge and a hole contour (wound the other way)
// clears what one filled contour covers; holes therefore never overlap each
// other and always sit inside exactly one filled contour.
import type { IconGlyphName } from './glyph-names';

export type Point = readonly [number, number];
export interface Contour {
  points: Point[];
  hole: boolean;
}
type Shape = Contour[];

const fill = (points: Point[]): Shape => [{ points, hole: false }];
const rad = (deg: number) => (deg * Math.PI) / 180;

export function hole(...shapes: Shape[]): Shape {
  return shapes.flat().map((c) => ({ points: c.points, hole: true }));
}

function ellipsePoints(cx: number, cy: number, rx: number, ry: number, steps = 48): Point[] {
  return Array.from({ length: steps }, (_, i) => {
    const a = (2 * Math.PI * i) / steps;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)] as Point;
  });
}

export const circle = (cx: number, cy: number, r: number): Shape => fill(ellipsePoints(cx, cy, r, r));
const ellipse = (cx: number, cy: number, rx: number, ry: number): Shape => fill(ellipsePoints(cx, cy, rx, ry));

export const ring = (cx: number, cy: number, r: number, w: number): Shape => [
  ...circle(cx, cy, r),
  ...hole(circle(cx, cy, r - w)),
];

const rect = (x: number, y: number, w: number, h: number): Shape =>
  fill([[x, y], [x + w, y], [x + w, y + h], [x, y + h]]);

function rrect(x: number, y: number, w: number, h: number, r: number): Shape {
  const pts: Point[] = [];
  const corners: [number, number, number][] = [
    [x + w - r, y + r, -90],
    [x + w - r, y + h - r, 0],
    [x + r, y + h - r, 90],
    [x + r, y + r, 180],
  ];
  for (const [cx, cy, start] of corners) {
    for (let i = 0; i <= 6; i++) {
      const a = rad(start + (90 * i) / 6);
      pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
    }
  }
  return fill(pts);
}

const frame = (x: number, y: number, w: number, h: number, r: number, t: number): Shape => [
  ...rrect(x, y, w, h, r),
  ...hole(rrect(x + t, y + t, w - 2 * t, h - 2 * t, Math.max(r - t, 2))),
];

/** A straight stroke with round ends, as one convex contour. */
function seg(x1: number, y1: number, x2: number, y2: number, w: number): Shape {
  const a = Math.atan2(y2 - y1, x2 - x1);
  const r = w / 2;
  const pts: Point[] = [];
  for (let i = 0; i <= 8; i++) {
    const t = a - Math.PI / 2 - (Math.PI * i) / 8;
    pts.push([x1 + r * Math.cos(t), y1 + r * Math.sin(t)]);
  }
  for (let i = 0; i <= 8; i++) {
    const t = a + Math.PI / 2 - (Math.PI * i) / 8;
    pts.push([x2 + r * Math.cos(t), y2 + r * Math.sin(t)]);
  }
  return fill(pts);
}

/** An open polyline of width w with mitred joins and flat ends, as one contour. */
function pline(points: Point[], w: number): Shape {
  const h = w / 2;
  const normals = points.slice(1).map((p, i) => {
    const [dx, dy] = [p[0] - points[i][0], p[1] - points[i][1]];
    const len = Math.hypot(dx, dy);
    return [-dy / len, dx / len] as Point;
  });
  const side = (sign: number): Point[] =>
    points.map((p, i) => {
      const prev = normals[Math.max(i - 1, 0)];
      const next = normals[Math.min(i, normals.length - 1)];
      let nx = prev[0] + next[0];
      let ny = prev[1] + next[1];
      const nlen = Math.hypot(nx, ny) || 1;
      nx /= nlen;
      ny /= nlen;
      const miter = h / Math.max(nx * next[0] + ny * next[1], 0.3);
      return [p[0] + sign * nx * miter, p[1] + sign * ny * miter] as Point;
    });
  return fill([...side(1), ...side(-1).reverse()]);
}

/** A stroked circular arc (degrees, 0 = right, 90 = down), flat ends. */
function arc(cx: number, cy: number, r: number, from: number, to: number, w: number): Shape {
  const steps = Math.max(6, Math.ceil(Math.abs(to - from) / 8));
  const at = (radius: number, i: number): Point => {
    const a = rad(from + ((to - from) * i) / steps);
    return [cx + radius * Math.cos(a), cy + radius * Math.sin(a)];
  };
  const outer = Array.from({ length: steps + 1 }, (_, i) => at(r + w / 2, i));
  const inner = Array.from({ length: steps + 1 }, (_, i) => at(r - w / 2, steps - i));
  return fill([...outer, ...inner]);
}

const poly = (...pts: Point[]): Shape => fill(pts);

function rotate(shape: Shape, deg: number, cx = 256, cy = 256): Shape {
  const [c, s] = [Math.cos(rad(deg)), Math.sin(rad(deg))];
  return shape.map((k) => ({
    hole: k.hole,
    points: k.points.map(([x, y]) => [cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c] as Point),
  }));
}

/** A plus sign as one contour, so it can also be cut out as a single hole. */
function cross(cx: number, cy: number, len: number, w: number): Shape {
  const [a, b] = [len / 2, w / 2];
  return poly(
    [cx - b, cy - a], [cx + b, cy - a], [cx + b, cy - b], [cx + a, cy - b], [cx + a, cy + b], [cx + b, cy + b],
    [cx + b, cy + a], [cx - b, cy + a], [cx - b, cy + b], [cx - a, cy + b], [cx - a, cy - b], [cx - b, cy - b],
  );
}

/** An arrow along one axis as one contour: shaft from (x, y1) to the tip at (x, y2). */
function arrow(x: number, y1: number, y2: number, shaft: number, head: number): Shape {
  const dir = Math.sign(y2 - y1);
  const base = y2 - dir * head;
  return poly(
    [x - shaft / 2, y1], [x + shaft / 2, y1], [x + shaft / 2, base], [x + head, base],
    [x, y2], [x - head, base], [x - shaft / 2, base],
  );
}

const outlineCircle = (...inner: Shape[]): Shape => [...ring(256, 256, 224, 36), ...inner.flat()];
const solidCircle = (...cut: Shape[]): Shape => [...circle(256, 256, 232), ...hole(...cut)];

const person = (cx: number, cy: number, s: number): Shape => [
  ...circle(cx, cy - 80 * s, 70 * s),
  ...fill([
    ...Array.from({ length: 13 }, (_, i) => {
      const a = rad(180 + (180 * i) / 12);
      return [cx + 130 * s * Math.cos(a), cy + 120 * s + 110 * s * Math.sin(a)] as Point;
    }),
  ]),
];

/** One contour, so an arrow can be cut out of it anywhere. */
function cloud(): Shape {
  const arcPoints = (cx: number, cy: number, r: number, from: number, to: number): Point[] =>
    Array.from({ length: 17 }, (_, i) => {
      const a = rad(from + ((to - from) * i) / 16);
      return [cx + r * Math.cos(a), cy + r * Math.sin(a)] as Point;
    });
  return fill([
    ...arcPoints(120, 300, 80, 90, 250),
    ...arcPoints(224, 216, 112, 195, 335),
    ...arcPoints(372, 284, 96, 250, 450),
  ]);
}

const tag = (dx: number, dy: number, s: number): Shape => [
  ...poly([96 * s + dx, 200 * s + dy], [256 * s + dx, 40 * s + dy], [440 * s + dx, 40 * s + dy],
    [440 * s + dx, 224 * s + dy], [280 * s + dx, 384 * s + dy]),
  ...hole(circle(376 * s + dx, 104 * s + dy, 28 * s)),
];

const GLYPHS: Record<IconGlyphName, () => Shape> = {
  unknown: () => [...frame(64, 64, 384, 384, 48, 36), ...circle(256, 256, 40)],
  'chevron-back': () => pline([[328, 88], [160, 256], [328, 424]], 56),
  'chevron-forward': () => pline([[184, 88], [352, 256], [184, 424]], 56),
  'chevron-down': () => pline([[88, 176], [256, 344], [424, 176]], 56),
  'help-circle-outline': () =>
    outlineCircle(arc(256, 200, 64, 180, 400, 40), seg(305, 240, 256, 290, 40), seg(256, 290, 256, 312, 40), circle(256, 372, 26)),
  'settings-outline': () => {
    const pts: Point[] = [];
    for (let i = 0; i < 8; i++) {
      for (const [d, r] of [[-14, 176], [-9, 224], [9, 224], [14, 176], [31, 176]] as const) {
        const a = rad(i * 45 + d);
        pts.push([256 + r * Math.cos(a), 256 + r * Math.sin(a)]);
      }
    }
    return [...fill(pts), ...hole(circle(256, 256, 136)), ...ring(256, 256, 72, 34)];
  },
  'person-circle-outline': () => [
    ...ring(256, 256, 224, 36),
    ...circle(256, 196, 68),
    ...arc(256, 390, 110, 200, 340, 48),
  ],
  menu: () => [...seg(96, 144, 416, 144, 44), ...seg(96, 256, 416, 256, 44), ...seg(96, 368, 416, 368, 44)],
  close: () => [...seg(128, 128, 384, 384, 52), ...seg(384, 128, 128, 384, 52)],
  reload: () => [...arc(256, 256, 160, 20, 300, 44), ...poly([300, 66], [420, 120], [330, 196])],
  checkmark: () => pline([[88, 272], [208, 392], [424, 136]], 52),
  add: () => [...seg(256, 96, 256, 416, 52), ...seg(96, 256, 416, 256, 52)],
  search: () => [...ring(224, 224, 148, 40), ...seg(332, 332, 432, 432, 52)],
  'ellipsis-horizontal': () => [...circle(112, 256, 44), ...circle(256, 256, 44), ...circle(400, 256, 44)],
  'alert-circle': () => solidCircle(rrect(228, 112, 56, 184, 24), circle(256, 376, 32)),
  'warning-outline': () => [
    ...poly([256, 40], [488, 456], [24, 456]),
    ...hole(poly([256, 124], [423, 420], [89, 420])),
    ...rrect(236, 196, 40, 128, 18),
    ...circle(256, 372, 26),
  ],
  'information-circle': () => solidCircle(circle(256, 148, 34), rrect(226, 220, 60, 184, 24)),
  'checkmark-circle': () => solidCircle(pline([[140, 264], [224, 348], [376, 180]], 48)),
  'add-circle': () => solidCircle(cross(256, 256, 240, 52)),
  analytics: () => [
    ...rrect(72, 296, 72, 144, 12),
    ...rrect(184, 200, 72, 240, 12),
    ...rrect(296, 248, 72, 192, 12),
    ...rrect(408, 104, 72, 336, 12),
  ],
  bandage: () =>
    rotate(
      [
        ...rrect(36, 176, 440, 160, 80),
        ...hole(circle(224, 224, 18), circle(288, 224, 18), circle(224, 288, 18), circle(288, 288, 18)),
      ],
      -45,
    ),
  barbell: () => [
    ...rect(120, 236, 272, 40),
    ...rrect(64, 144, 56, 224, 16),
    ...rrect(392, 144, 56, 224, 16),
    ...rrect(16, 200, 48, 112, 12),
    ...rrect(448, 200, 48, 112, 12),
  ],
  build: () => [
    ...seg(120, 392, 300, 212, 72),
    ...circle(348, 164, 112),
    ...hole(circle(400, 112, 56)),
  ],
  calendar: () => [
    ...frame(48, 80, 416, 384, 48, 36),
    ...rect(84, 176, 344, 32),
    ...seg(144, 48, 144, 120, 40),
    ...seg(368, 48, 368, 120, 40),
    ...rect(136, 256, 64, 56),
    ...rect(224, 256, 64, 56),
    ...rect(312, 256, 64, 56),
    ...rect(136, 344, 64, 56),
  ],
  'caret-back': () => poly([352, 80], [352, 432], [128, 256]),
  'caret-forward': () => poly([160, 80], [384, 256], [160, 432]),
  'checkmark-circle-outline': () => outlineCircle(pline([[148, 264], [224, 340], [368, 184]], 44)),
  'chevron-expand-sharp': () => [...pline([[136, 208], [256, 88], [376, 208]], 48), ...pline([[136, 304], [256, 424], [376, 304]], 48)],
  'cloud-download': () => [...cloud(), ...hole(arrow(256, 196, 352, 40, 56))],
  'cloud-upload-outline': () => [...cloud(), ...hole(arrow(256, 352, 196, 40, 56))],
  'code-sharp': () => [...pline([[184, 120], [48, 256], [184, 392]], 48), ...pline([[328, 120], [464, 256], [328, 392]], 48)],
  contract: () => [
    ...pline([[96, 200], [200, 200], [200, 96]], 44),
    ...pline([[416, 200], [312, 200], [312, 96]], 44),
    ...pline([[96, 312], [200, 312], [200, 416]], 44),
    ...pline([[416, 312], [312, 312], [312, 416]], 44),
  ],
  create: () => [...rotate(rrect(216, 40, 80, 360, 12), 45), ...poly([72, 440], [96, 344], [168, 416])],
  'create-outline': () => [
    ...pline([[232, 96], [80, 96], [80, 432], [416, 432], [416, 280]], 40),
    ...rotate(rrect(300, 24, 60, 280, 10), 45, 330, 164),
  ],
  cut: () => [
    ...ring(152, 384, 72, 32),
    ...ring(360, 384, 72, 32),
    ...seg(200, 330, 392, 64, 40),
    ...seg(312, 330, 120, 64, 40),
  ],
  'desktop-outline': () => [...frame(32, 64, 448, 300, 32, 36), ...rect(232, 364, 48, 56), ...seg(144, 440, 368, 440, 40)],
  download: () => [...arrow(256, 48, 344, 56, 96), ...rrect(64, 392, 384, 56, 20)],
  'download-outline': () => [
    ...arrow(256, 48, 344, 40, 88),
    ...pline([[64, 296], [64, 440], [448, 440], [448, 296]], 40),
  ],
  duplicate: () => [
    ...pline([[144, 340], [56, 340], [56, 56], [340, 56], [340, 144]], 36),
    ...rrect(172, 172, 300, 300, 40),
    ...hole(cross(322, 322, 140, 36)),
  ],
  'ellipsis-vertical': () => [...circle(256, 112, 44), ...circle(256, 256, 44), ...circle(256, 400, 44)],
  female: () => [...ring(256, 192, 136, 40), ...seg(256, 328, 256, 472, 40), ...seg(184, 408, 328, 408, 40)],
  'file-tray-full': () => [
    ...pline([[40, 272], [152, 272], [184, 336], [328, 336], [360, 272], [472, 272]], 36),
    ...pline([[40, 272], [40, 448], [472, 448], [472, 272]], 36),
    ...seg(160, 112, 352, 112, 36),
    ...seg(120, 192, 392, 192, 36),
  ],
  fitness: () => [
    ...fill([
      ...Array.from({ length: 17 }, (_, i) => {
        const a = rad(135 + (225 * i) / 16);
        return [176 + 110 * Math.cos(a), 192 + 110 * Math.sin(a)] as Point;
      }),
      ...Array.from({ length: 17 }, (_, i) => {
        const a = rad(180 + (225 * i) / 16);
        return [336 + 110 * Math.cos(a), 192 + 110 * Math.sin(a)] as Point;
      }),
      [256, 464],
    ]),
  ],
  'folder-open': () => [
    ...poly([40, 96], [200, 96], [232, 136], [432, 136], [432, 200], [104, 200], [40, 400]),
    ...poly([112, 232], [496, 232], [424, 440], [40, 440]),
  ],
  globe: () => [
    ...ring(256, 256, 224, 32),
    ...seg(48, 256, 464, 256, 28),
    ...seg(256, 48, 256, 464, 28),
    ...arc(256, 256, 110, -75, 75, 28),
    ...arc(256, 256, 110, 105, 255, 28),
    ...seg(96, 144, 416, 144, 24),
    ...seg(96, 368, 416, 368, 24),
  ],
  hammer: () => [...rotate(rrect(232, 176, 48, 304, 16), -40), ...rotate(rrect(136, 72, 256, 104, 24), -40)],
  'id-card': () => [
    ...frame(24, 96, 464, 320, 40, 36),
    ...person(168, 264, 0.62),
    ...seg(288, 208, 416, 208, 36),
    ...seg(288, 272, 416, 272, 36),
    ...seg(288, 336, 376, 336, 36),
  ],
  link: () => [
    ...rotate(frame(40, 192, 240, 128, 64, 36), -45),
    ...rotate(frame(232, 192, 240, 128, 64, 36), -45),
    ...seg(200, 312, 312, 200, 36),
  ],
  'lock-closed': () => [
    ...arc(256, 192, 104, 180, 360, 40),
    ...seg(152, 192, 152, 232, 40),
    ...seg(360, 192, 360, 232, 40),
    ...rrect(80, 224, 352, 256, 40),
    ...hole(circle(256, 336, 36)),
  ],
  'log-in-outline': () => [
    ...pline([[264, 64], [448, 64], [448, 448], [264, 448]], 40),
    ...seg(48, 256, 280, 256, 40),
    ...pline([[200, 168], [296, 256], [200, 344]], 40),
  ],
  'log-out-outline': () => [
    ...pline([[248, 64], [64, 64], [64, 448], [248, 448]], 40),
    ...seg(176, 256, 440, 256, 40),
    ...pline([[360, 168], [456, 256], [360, 344]], 40),
  ],
  male: () => [...ring(208, 304, 144, 40), ...seg(310, 202, 432, 80, 40), ...pline([[320, 80], [440, 80], [440, 200]], 40)],
  'non-binary': () => [
    ...ring(256, 320, 128, 40),
    ...seg(256, 192, 256, 40, 40),
    ...seg(192, 80, 320, 152, 36),
    ...seg(320, 80, 192, 152, 36),
  ],
  'open-outline': () => [
    ...pline([[224, 96], [64, 96], [64, 448], [416, 448], [416, 288]], 40),
    ...seg(232, 280, 432, 80, 40),
    ...pline([[304, 72], [440, 72], [440, 208]], 40),
  ],
  options: () => [
    ...seg(48, 128, 464, 128, 32),
    ...seg(48, 256, 464, 256, 32),
    ...seg(48, 384, 464, 384, 32),
    ...circle(336, 128, 52),
    ...circle(176, 256, 52),
    ...circle(304, 384, 52),
  ],
  'paper-plane': () => [...poly([32, 240], [480, 48], [288, 480], [240, 288]), ...hole(poly([260, 264], [400, 128], [294, 392]))],
  pause: () => [...rrect(128, 80, 88, 352, 24), ...rrect(296, 80, 88, 352, 24)],
  pencil: () => [...rotate(rrect(216, 24, 80, 376, 12), 45), ...poly([72, 440], [96, 344], [168, 416])],
  people: () => [...person(176, 232, 0.85), ...person(352, 216, 0.7)],
  'person-add-outline': () => [
    ...ring(208, 168, 96, 36),
    ...arc(208, 416, 144, 190, 350, 40),
    ...seg(400, 128, 400, 288, 40),
    ...seg(320, 208, 480, 208, 40),
  ],
  play: () => poly([136, 64], [440, 256], [136, 448]),
  'play-circle': () => solidCircle(poly([200, 152], [368, 256], [200, 360])),
  'pricetag-outline': () => [
    ...poly([48, 264], [264, 48], [464, 48], [464, 248], [248, 464]),
    ...hole(poly([104, 264], [280, 88], [424, 88], [424, 232], [248, 408])),
    ...circle(368, 144, 32),
  ],
  pricetags: () => [...tag(-16, 96, 0.9), ...tag(72, 0, 0.9)],
  pulse: () => pline([[24, 272], [144, 272], [200, 120], [296, 400], [360, 216], [392, 272], [488, 272]], 40),
  remove: () => seg(96, 256, 416, 256, 52),
  repeat: () => [
    ...pline([[96, 272], [96, 160], [392, 160]], 40),
    ...poly([360, 96], [456, 160], [360, 224]),
    ...pline([[416, 240], [416, 352], [120, 352]], 40),
    ...poly([152, 288], [56, 352], [152, 416]),
  ],
  save: () => [
    ...poly([48, 48], [384, 48], [464, 128], [464, 464], [48, 464]),
    ...hole(rect(128, 96, 224, 104), circle(256, 344, 56)),
  ],
  settings: () => {
    const pts: Point[] = [];
    for (let i = 0; i < 8; i++) {
      for (const [d, r] of [[-14, 176], [-9, 232], [9, 232], [14, 176], [31, 176]] as const) {
        const a = rad(i * 45 + d);
        pts.push([256 + r * Math.cos(a), 256 + r * Math.sin(a)]);
      }
    }
    return [...fill(pts), ...hole(circle(256, 256, 72))];
  },
  shapes: () => [...circle(176, 176, 136), ...poly([288, 240], [480, 240], [480, 464], [288, 464])],
  storefront: () => [
    ...poly([64, 48], [448, 48], [488, 192], [24, 192]),
    ...rect(64, 224, 384, 240),
    ...hole(rect(120, 272, 120, 192), rect(288, 272, 112, 104)),
  ],
  terminal: () => [
    ...frame(24, 64, 464, 384, 40, 36),
    ...pline([[120, 168], [200, 240], [120, 312]], 36),
    ...seg(240, 320, 368, 320, 36),
  ],
  text: () => [
    ...poly([224, 48], [288, 48], [448, 448], [384, 448], [256, 120], [128, 448], [64, 448]),
    ...rect(160, 296, 192, 48),
  ],
  trash: () => [
    ...seg(64, 112, 448, 112, 40),
    ...pline([[192, 112], [192, 56], [320, 56], [320, 112]], 36),
    ...poly([104, 144], [408, 144], [376, 472], [136, 472]),
    ...hole(rect(180, 192, 32, 232), rect(240, 192, 32, 232), rect(300, 192, 32, 232)),
  ],
  'trophy-outline': () => [
    ...arc(256, 112, 144, 0, 180, 36),
    ...pline([[112, 112], [112, 64], [400, 64], [400, 112]], 36),
    ...arc(112, 160, 64, 90, 270, 32),
    ...arc(400, 160, 64, -90, 90, 32),
    ...rect(236, 256, 40, 120),
    ...rrect(152, 376, 208, 88, 16),
  ],
  walk: () => [
    ...circle(296, 72, 48),
    ...pline([[312, 144], [248, 296], [320, 360], [344, 472]], 48),
    ...pline([[248, 296], [192, 472]], 48),
    ...pline([[168, 272], [208, 176], [312, 144], [360, 240], [424, 272]], 40),
  ],
};

export function drawGlyph(name: IconGlyphName): Contour[] {
  return GLYPHS[name]();
}
