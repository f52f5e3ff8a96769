import { readFileSync } from 'node:fs';
import { NodeIO, Primitive, type Node } from '@gltf-transform/core';
import validator from 'gltf-validator';
import { beforeAll, describe, expect, it } from 'vitest';
import { BODY_MODEL_PATH, buildBodyModel } from './bodyModel.ts';

const NODE_NAMES = [
  'Node_VeinsGeometry', 'Node_ArteriesGeometry', 'Node_AdrenalGlandGeometry', 'Node_BrainGeometry',
  'Node_CerebellumGeometry', 'Node_DuodenumGeometry', 'Node_GallbladderGeometry', 'Node_HeartGeometry',
  'Node_LargeIntestineGeometry', 'Node_LiverGeometry', 'Node_LungsGeometry', 'Node_MammaryGeometry',
  'Node_NervousSystemGeometry', 'Node_PancreasGeometry', 'Node_PituitaryGlandGeometry', 'Node_UterusGeometry',
  'Node_OvariesGeometry', 'Node_SmallIntestineGeometry', 'Node_SpleenGeometry', 'Node_StomachGeometry',
  'Node_ThyroidGlandGeometry', 'Node_TonsilsGeometry', 'Node_ThymusGeometry', 'Node_KidneyGeometry',
  'Node_FemaleSkinGeometry', 'Node_MaleSkinGeometry', 'Node_TesticlesGeometry', 'Node_ProstateGlandGeometry',
  'Node_UrinaryBladderGeometry', 'Node_LymphaticSystemGeometry',
];

const committed = new Uint8Array(readFileSync(BODY_MODEL_PATH));

function bounds(node: Node) {
  const position = node.getMesh()!.listPrimitives()[0].getAttribute('POSITION')!;
  return { min: position.getMin([]), max: position.getMax([]) };
}

describe('body model', () => {
  let rootChildren: Node[];

  beforeAll(async () => {
    const document = await new NodeIO().readBinary(committed);
    const scenes = document.getRoot().listScenes();
    expect(scenes.map((scene) => scene.getName())).toEqual(['Scene']);
    const roots = scenes[0].listChildren();
    expect(roots.map((node) => node.getName())).toEqual(['RootNode']);
    rootChildren = roots[0].listChildren();
  });

  it('is what its generator makes, byte for byte (run `npm run body-model -w web` after changing it)', async () => {
    const generated = await buildBodyModel();
    expect(generated.byteLength).toBe(committed.byteLength);
    expect(Buffer.from(generated).equals(Buffer.from(committed))).toBe(true);
  });

  it('is a valid glTF 2.0 binary without errors or warnings', async () => {
    expect([...committed.subarray(0, 4)]).toEqual([...Buffer.from('glTF')]);
    const report = await validator.validateBytes(committed);
    expect(report.issues.messages.filter((m) => m.severity <= 1)).toEqual([]);
  });

  it('has the 30 named nodes in order, each one mesh of one indexed triangle primitive with positions and normals', async () => {
    expect(rootChildren.map((node) => node.getName())).toEqual(NODE_NAMES);
    for (const node of rootChildren) {
      const primitives = node.getMesh()?.listPrimitives() ?? [];
      expect(primitives, node.getName()).toHaveLength(1);
      const [primitive] = primitives;
      expect(primitive.getMode()).toBe(Primitive.Mode.TRIANGLES);
      expect(primitive.getIndices()?.getCount()).toBeGreaterThan(0);
      expect(primitive.listSemantics().sort()).toEqual(['NORMAL', 'POSITION']);
      expect(primitive.getMaterial()?.getName()).toBe('DefaultMaterial');
      expect(node.listChildren()).toEqual([]);
    }
    const material = rootChildren[0].getMesh()!.listPrimitives()[0].getMaterial()!;
    expect([material.getBaseColorFactor(), material.getRoughnessFactor(), material.getMetallicFactor()]).toEqual([
      [0.8, 0.8, 0.8, 1],
      0.5,
      0,
    ]);
  });

  it('stands about 192 units tall along +Y, centred on X = 0, facing +Z', () => {
    const all = rootChildren.map(bounds);
    const min = [0, 1, 2].map((k) => Math.min(...all.map((b) => b.min[k])));
    const max = [0, 1, 2].map((k) => Math.max(...all.map((b) => b.max[k])));
    expect(min[1]).toBeCloseTo(-118, 0);
    expect(max[1]).toBeCloseTo(74, 0);
    expect(Math.abs(min[0] + max[0])).toBeLessThan(0.5);
    const byName = new Map(rootChildren.map((node) => [node.getName(), bounds(node)]));
    const centreZ = (name: string) => (byName.get(name)!.min[2] + byName.get(name)!.max[2]) / 2;
    // The breasts' glands lie in front of the body's middle, the kidneys behind it.
    expect(centreZ('Node_MammaryGeometry')).toBeGreaterThan(5);
    expect(centreZ('Node_KidneyGeometry')).toBeLessThan(-3);
    // The head is at the top, and the heart sits on the patient's left (+X).
    expect(byName.get('Node_BrainGeometry')!.min[1]).toBeGreaterThan(50);
    expect(byName.get('Node_HeartGeometry')!.max[0]).toBeGreaterThan(-byName.get('Node_HeartGeometry')!.min[0]);
  });
});
