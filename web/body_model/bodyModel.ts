// The 3D body the organ viewer draws ("/body.glb"): a translucent skin for each
// sex and the organs as simple shapes placed where they sit in the body. Units
// are centimetre-like: the body stands about 192 units tall along +Y (feet at
// -118, crown at 74), faces +Z and is centred on X = 0; a patient's left is +X.
import { join } from 'node:path';
import { Document, NodeIO, type Material } from '@gltf-transform/core';
import { ellipsoid, loft, merge, pair, tube, vertexNormals, type LoftRing, type MeshData, type Vec3 } from './shapes.ts';

/** The child nodes of "RootNode", in file order; the organ viewer knows each mesh by its node's name. */
export const BODY_MODEL_NODE_NAMES = [
  'Node_VeinsGeometry',
  'Node_ArteriesGeometry',
  'Node_AdrenalGlandGeometry',
  'Node_BrainGeometry',
  'Node_CerebellumGeometry',
  'Node_DuodenumGeometry',
  'Node_GallbladderGeometry',
  'Node_HeartGeometry',
  'Node_LargeIntestineGeometry',
  'Node_LiverGeometry',
  'Node_LungsGeometry',
  'Node_MammaryGeometry',
  'Node_NervousSystemGeometry',
  'Node_PancreasGeometry',
  'Node_PituitaryGlandGeometry',
  'Node_UterusGeometry',
  'Node_OvariesGeometry',
  'Node_SmallIntestineGeometry',
  'Node_SpleenGeometry',
  'Node_StomachGeometry',
  'Node_ThyroidGlandGeometry',
  'Node_TonsilsGeometry',
  'Node_ThymusGeometry',
  'Node_KidneyGeometry',
  'Node_FemaleSkinGeometry',
  'Node_MaleSkinGeometry',
  'Node_TesticlesGeometry',
  'Node_ProstateGlandGeometry',
  'Node_UrinaryBladderGeometry',
  'Node_LymphaticSystemGeometry',
] as const;

export type BodyModelNodeName = (typeof BODY_MODEL_NODE_NAMES)[number];

/** Where the model lives in the repository: the web client's public folder. */
export const BODY_MODEL_PATH = join(import.meta.dirname, '../public/body.glb');

// --- the skin ----------------------------------------------------------------

interface Build {
  torso: LoftRing[];
  shoulder: Vec3;
  elbow: Vec3;
  wrist: Vec3;
  armRadii: number[];
  hip: Vec3;
  legRadii: number[];
}

const MALE: Build = {
  torso: [
    { y: -25, rx: 12, rz: 8 },
    { y: -16, rx: 16, rz: 10.5 },
    { y: -4, rx: 15, rz: 10, cz: 0.5 },
    { y: 6, rx: 14.5, rz: 10, cz: 1 },
    { y: 16, rx: 16.5, rz: 10.5, cz: 1 },
    { y: 27, rx: 18.5, rz: 11 },
    { y: 36, rx: 20, rz: 10 },
    { y: 41.5, rx: 17, rz: 7.5 },
    { y: 45, rx: 6.5, rz: 5 },
  ],
  shoulder: [19.5, 38.5, 0],
  elbow: [24.5, 11, -1.5],
  wrist: [28, -13, 1.5],
  armRadii: [5.2, 4.2, 3.6, 2.6],
  hip: [9, -20, 0],
  legRadii: [9, 7.2, 5.2, 6, 4.6, 3.4],
};

const FEMALE: Build = {
  torso: [
    { y: -25, rx: 13, rz: 8.5 },
    { y: -16, rx: 18, rz: 11 },
    { y: -5, rx: 16, rz: 10, cz: 0.5 },
    { y: 6, rx: 12.5, rz: 9, cz: 0.5 },
    { y: 16, rx: 14.5, rz: 9.5, cz: 0.5 },
    { y: 27, rx: 16, rz: 10 },
    { y: 36, rx: 17, rz: 9 },
    { y: 41.5, rx: 14.5, rz: 7 },
    { y: 45, rx: 5.5, rz: 4.5 },
  ],
  shoulder: [16.5, 38.5, 0],
  elbow: [21.5, 12, -1.5],
  wrist: [25.5, -12, 1.5],
  armRadii: [4.4, 3.6, 3.1, 2.3],
  hip: [10, -20, 0],
  legRadii: [9.5, 7.5, 5, 5.6, 4.2, 3.1],
};

function skin(build: Build, extras: MeshData[]): MeshData {
  const head = ellipsoid({ center: [0, 61.5, 1], radii: [8.5, 12.5, 10.5], segments: 28 });
  const neck = tube({ points: [[0, 42, -0.5], [0, 48, 0], [0, 54, 0.5]], radii: [5.6, 4.8], sides: 20 });
  const torso = loft(build.torso, 40, 4);
  const [sx, sy, sz] = build.shoulder;
  const arm = tube({
    points: [[sx - 3, sy + 1, sz], build.shoulder, build.elbow, build.wrist],
    radii: build.armRadii,
    sides: 16,
  });
  const [wx, wy, wz] = build.wrist;
  const hand = ellipsoid({ center: [wx + 1, wy - 6, wz + 0.5], radii: [1.8, 6, 3.6], rotation: [0, 0, 0.08], segments: 14 });
  const [hx, hy, hz] = build.hip;
  const leg = tube({
    points: [[hx - 0.5, hy + 4, hz], build.hip, [hx + 0.5, -45, hz + 1], [hx + 1, -68, hz + 1], [hx + 1, -90, hz - 1], [hx + 1, -111, hz - 1]],
    radii: build.legRadii,
    sides: 18,
  });
  const foot = ellipsoid({ center: [hx + 1.5, -114.5, hz + 4], radii: [3.8, 3.5, 10], segments: 14 });
  return merge(head, neck, torso, pair(merge(arm, hand, leg, foot)), ...extras);
}

// --- the organs --------------------------------------------------------------

const vessel = (points: Vec3[], radius: number | number[]) =>
  tube({ points, radii: typeof radius === 'number' ? [radius] : radius, sides: 8, steps: 3 });

function limbVessels(side: number, offset: Vec3, trunk: number, limb: number): MeshData {
  const [ox, oy, oz] = offset;
  const at = (x: number, y: number, z: number): Vec3 => [side * (x + ox), y + oy, z + oz];
  return merge(
    vessel([at(1.5, 36, 0), at(10, 39, 0), at(19, 37, 0), at(23.5, 12, -1.5), at(27, -12, 1.5)], limb),
    vessel([at(1.5, -14, 0), at(6, -19, 1), at(9.5, -30, 1), at(10, -68, 1), at(10.5, -108, -1)], trunk * 0.75),
  );
}

function veins(): MeshData {
  const cava = vessel([[-2, -14, -2], [-2, 0, -2.5], [-1.5, 14, -1], [-1, 23, 1.5]], 1.4);
  const superior = vessel([[-1, 26, 2], [-1.5, 33, 0.5], [-1.5, 38, 0]], 1.1);
  const jugular = pair(vessel([[1.5, 38, 0], [3, 46, 1], [3.5, 54, 2]], 0.8));
  return merge(cava, superior, jugular, limbVessels(1, [0, 0, 1], 1.1, 0.7), limbVessels(-1, [0, 0, 1], 1.1, 0.7));
}

function arteries(): MeshData {
  const aorta = vessel([[1.5, 26, 3], [1.5, 31, 2], [1.8, 32, -1], [1.5, 28, -3], [1, 12, -3.5], [0.5, -14, -2.5]], 1.3);
  const carotid = pair(vessel([[1.5, 31, 1], [2.2, 40, 0.5], [2.4, 48, 1.5], [2.5, 55, 1]], 0.7));
  return merge(aorta, carotid, limbVessels(1, [0, 0, -1], 1.1, 0.6), limbVessels(-1, [0, 0, -1], 1.1, 0.6));
}

function nervousSystem(): MeshData {
  const cord = vessel([[0, 57, -2], [0, 48, -3.5], [0, 34, -7], [0, 15, -7.5], [0, 0, -7], [0, -14, -6.5]], [1.2, 0.7]);
  const arm = vessel([[0.5, 40, -4], [9, 39, -2], [18.5, 37, -0.5], [23, 12, -2], [26.5, -13, 1]], 0.45);
  const leg = vessel([[0.5, -12, -6], [6, -20, -3], [9, -32, -1.5], [9.5, -68, 0], [10, -108, -2]], 0.55);
  return merge(cord, pair(merge(arm, leg)));
}

function smallIntestine(): MeshData {
  // A serpentine tube folded back and forth across the lower abdomen.
  const points: Vec3[] = [];
  const rows = [1, -2, -5, -8, -11];
  rows.forEach((y, row) => {
    const [from, to] = row % 2 === 0 ? [-7, 7] : [7, -7];
    points.push([from, y, 3.5 + (row % 2)], [(from + to) / 2, y - 0.6, 4.5], [to, y, 3.5 + (row % 2)]);
  });
  return tube({ points, radii: [1.3], sides: 8, steps: 3 });
}

function lymphaticSystem(): MeshData {
  const node = (center: Vec3, r = 0.9) => ellipsoid({ center, radii: [r, r, r], segments: 8 });
  const duct = vessel([[0.5, -6, -4.5], [0.5, 14, -4.5], [-0.5, 32, -3], [-1.5, 38, -0.5]], 0.35);
  const sideNodes = pair(
    merge(
      node([3.8, 47, 2]),
      node([4.2, 50.5, 1.5], 0.7),
      node([13.5, 33, 0]),
      node([14.5, 31, -0.5], 0.7),
      node([7, -19, 3.5]),
      node([8.5, -21.5, 3], 0.7),
      vessel([[3.8, 47, 2], [8, 38, 0.5], [13.5, 33, 0]], 0.3),
      vessel([[2, -4, 0], [5, -13, 2], [7, -19, 3.5]], 0.3),
    ),
  );
  return merge(duct, sideNodes, node([0, -3, -1]), node([2, 6, -2.5], 0.7), node([-2, 6, -2.5], 0.7));
}

function organMeshes(): Record<BodyModelNodeName, MeshData> {
  const femaleBreasts = pair(ellipsoid({ center: [7.5, 22.5, 8.5], radii: [5.8, 5.6, 5], segments: 18 }));
  const scrotum = ellipsoid({ center: [0, -28, 4.5], radii: [3.6, 3.8, 3], segments: 14 });
  return {
    Node_VeinsGeometry: veins(),
    Node_ArteriesGeometry: arteries(),
    Node_AdrenalGlandGeometry: pair(ellipsoid({ center: [6.3, 9.2, -5], radii: [1.6, 1.1, 1.2], rotation: [0, 0, 0.4] })),
    Node_BrainGeometry: ellipsoid({ center: [0, 65, 0], radii: [7, 6.5, 8.5], segments: 24 }),
    Node_CerebellumGeometry: ellipsoid({ center: [0, 58.5, -5.5], radii: [5, 3, 3.2] }),
    Node_DuodenumGeometry: vessel([[-0.5, 10, 2], [-4, 9, 2.5], [-5.5, 6, 2.5], [-5, 3, 2], [-2, 2, 1.5], [1.5, 3, 1]], 1.2),
    Node_GallbladderGeometry: ellipsoid({ center: [-6.5, 9, 6.5], radii: [1.5, 2.6, 1.5], rotation: [0.3, 0, -0.3] }),
    Node_HeartGeometry: ellipsoid({ center: [2.5, 23.5, 3.5], radii: [4.5, 5.2, 4], rotation: [0.2, 0, -0.5], segments: 20 }),
    Node_LargeIntestineGeometry: tube({
      points: [[-3, -20, 1], [-9, -15, 2], [-10, -4, 2.5], [-9, 3, 3], [0, 2, 4.5], [9, 3.5, 3], [10, -5, 2.5], [9, -14, 2], [4, -18, 1], [0.5, -21, 0]],
      radii: [2.6, 2.4, 2.4, 2.2, 2.2, 1.8],
      sides: 12,
      steps: 3,
    }),
    Node_LiverGeometry: ellipsoid({ center: [-5, 13, 2], radii: [10, 5, 6.5], rotation: [0, 0, 0.18], segments: 24 }),
    Node_LungsGeometry: pair(ellipsoid({ center: [8.5, 27, 0], radii: [6.3, 10, 6.5], rotation: [0, 0, 0.06], segments: 22 })),
    Node_MammaryGeometry: pair(ellipsoid({ center: [7.5, 22.5, 9], radii: [4.2, 4, 3.2] })),
    Node_NervousSystemGeometry: nervousSystem(),
    Node_PancreasGeometry: ellipsoid({ center: [1.5, 7, -1], radii: [7, 1.5, 1.6], rotation: [0, 0, 0.15] }),
    Node_PituitaryGlandGeometry: ellipsoid({ center: [0, 60, 1.5], radii: [1, 0.9, 1] }),
    Node_UterusGeometry: ellipsoid({ center: [0, -13.5, 1.5], radii: [2.6, 3.6, 2], rotation: [-0.3, 0, 0] }),
    Node_OvariesGeometry: pair(ellipsoid({ center: [5, -12, 1], radii: [1.3, 1, 1] })),
    Node_SmallIntestineGeometry: smallIntestine(),
    Node_SpleenGeometry: ellipsoid({ center: [11, 13, -3], radii: [2.5, 4.2, 2], rotation: [0, 0, -0.3] }),
    Node_StomachGeometry: ellipsoid({ center: [6, 12, 3], radii: [5, 3.8, 3.5], rotation: [0, 0, 0.5] }),
    Node_ThyroidGlandGeometry: merge(
      pair(ellipsoid({ center: [1.8, 45, 3.2], radii: [1.4, 2.4, 1.1] })),
      ellipsoid({ center: [0, 44.3, 3.8], radii: [1.5, 0.7, 0.7] }),
    ),
    Node_TonsilsGeometry: pair(ellipsoid({ center: [2, 52.5, 3], radii: [1, 1.2, 0.8] })),
    Node_ThymusGeometry: ellipsoid({ center: [0, 35.5, 5], radii: [3, 4, 1.5] }),
    Node_KidneyGeometry: pair(ellipsoid({ center: [7, 4, -5], radii: [2.5, 4.5, 2], rotation: [0, 0, 0.2] })),
    Node_FemaleSkinGeometry: skin(FEMALE, [femaleBreasts]),
    Node_MaleSkinGeometry: skin(MALE, [scrotum]),
    Node_TesticlesGeometry: pair(ellipsoid({ center: [1.7, -29, 5], radii: [1.5, 2, 1.5] })),
    Node_ProstateGlandGeometry: ellipsoid({ center: [0, -21.5, 2], radii: [1.6, 1.3, 1.4] }),
    Node_UrinaryBladderGeometry: ellipsoid({ center: [0, -17, 4], radii: [3.5, 3, 3] }),
    Node_LymphaticSystemGeometry: lymphaticSystem(),
  };
}

// --- the file ----------------------------------------------------------------

// Whole thousandths of a unit: the file is then the same byte for byte wherever
// it is generated, whatever the last bits of the trigonometry.
const quantize = (values: number[], step: number) => Float32Array.from(values, (v) => Math.round(v / step) * step || 0);

function addMesh(document: Document, material: Material, name: string, mesh: MeshData) {
  const buffer = document.getRoot().listBuffers()[0];
  const position = document.createAccessor().setType('VEC3').setArray(quantize(mesh.positions, 1e-3)).setBuffer(buffer);
  const normal = document.createAccessor().setType('VEC3').setArray(quantize(vertexNormals(mesh), 1e-4)).setBuffer(buffer);
  const vertexCount = mesh.positions.length / 3;
  const indices = document
    .createAccessor()
    .setType('SCALAR')
    .setArray(vertexCount <= 0xffff ? Uint16Array.from(mesh.indices) : Uint32Array.from(mesh.indices))
    .setBuffer(buffer);
  const primitive = document
    .createPrimitive()
    .setAttribute('POSITION', position)
    .setAttribute('NORMAL', normal)
    .setIndices(indices)
    .setMaterial(material);
  // The mesh's own name differs from its node's, so a loader never has to make the node's name unique.
  return document.createMesh(name.replace(/^Node_/, 'Mesh_')).addPrimitive(primitive);
}

/** The model as a glTF 2.0 binary file. */
export async function buildBodyModel(): Promise<Uint8Array> {
  const document = new Document();
  document.createBuffer('body');
  const material = document
    .createMaterial('DefaultMaterial')
    .setBaseColorFactor([0.8, 0.8, 0.8, 1])
    .setRoughnessFactor(0.5)
    .setMetallicFactor(0);
  const meshes = organMeshes();
  const root = document.createNode('RootNode');
  for (const name of BODY_MODEL_NODE_NAMES) root.addChild(document.createNode(name).setMesh(addMesh(document, material, name, meshes[name])));
  document.createScene('Scene').addChild(root);
  document.getRoot().setDefaultScene(document.getRoot().listScenes()[0]);
  return new NodeIO().writeBinary(document);
}
