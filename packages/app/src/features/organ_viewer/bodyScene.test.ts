import { BoxGeometry, Group, Mesh, MeshStandardMaterial, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBodyScene, type BodyRenderer, type BodySceneDependencies } from './bodyScene';

const NODES = [
  'Node_VeinsGeometry', 'Node_ArteriesGeometry', 'Node_AdrenalGlandGeometry', 'Node_BrainGeometry',
  'Node_CerebellumGeometry', 'Node_DuodenumGeometry', 'Node_GallbladderGeometry', 'Node_HeartGeometry',
  'Node_LargeIntestineGeometry', 'Node_LiverGeometry', 'Node_LungsGeometry', 'Node_MammaryGeometry',
  'Node_NervousSystemGeometry', 'Node_PancreasGeometry', 'Node_PituitaryGlandGeometry', 'Node_UterusGeometry',
  'Node_OvariesGeometry', 'Node_SmallIntestineGeometry', 'Node_SpleenGeometry', 'Node_StomachGeometry',
  'Node_ThyroidGlandGeometry', 'Node_TonsilsGeometry', 'Node_ThymusGeometry', 'Node_KidneyGeometry',
  'Node_FemaleSkinGeometry', 'Node_MaleSkinGeometry', 'Node_TesticlesGeometry', 'Node_ProstateGlandGeometry',
  'Node_UrinaryBladderGeometry', 'Node_LymphaticSystemGeometry',
];

/** A stand-in model: one box per node, the whole 10 units off the origin. */
function fakeModel(): Group {
  const root = new Group();
  for (const name of NODES) {
    const mesh = new Mesh(new BoxGeometry(2, 2, 2), new MeshStandardMaterial());
    mesh.name = name;
    mesh.position.set(10, 10, 10);
    root.add(mesh);
  }
  return root;
}

class FakeRenderer implements BodyRenderer {
  static made: FakeRenderer[] = [];
  domElement = document.createElement('canvas');
  loop: (() => void) | null = null;
  size = { width: 0, height: 0 };
  disposed = false;
  constructor() {
    FakeRenderer.made.push(this);
  }
  setSize(width: number, height: number) {
    this.size = { width, height };
  }
  setPixelRatio() {}
  setAnimationLoop(loop: (() => void) | null) {
    this.loop = loop;
  }
  renders = 0;
  render() {
    this.renders++;
  }
  /** Runs the frame loop until it stops itself (at most `limit` frames); the frames run. */
  runFrames(limit = 100): number {
    let frames = 0;
    while (this.loop && frames < limit) {
      this.loop();
      frames++;
    }
    return frames;
  }
  dispose() {
    this.disposed = true;
  }
  forceContextLoss() {}
}

/** Dependencies whose model arrives only when the test says so. */
function deferredDependencies() {
  const pending: { resolve: (model: Object3D) => void; reject: (error: unknown) => void }[] = [];
  const dependencies: BodySceneDependencies = {
    createRenderer: () => new FakeRenderer(),
    loadModel: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
  };
  return { dependencies, pending };
}

const meshes = (scene: Object3D) => {
  const found = new Map<string, Mesh>();
  scene.traverse((object) => {
    if (object instanceof Mesh) found.set(object.name, object);
  });
  return found;
};
const shown = (scene: Object3D) => [...meshes(scene).values()].filter((m) => m.visible).map((m) => m.name).sort();
const colorOf = (mesh: Mesh | undefined) => (mesh?.material as MeshStandardMaterial).color.getHex();

let host: HTMLDivElement;
let observers: { disconnected: boolean; callback: () => void }[];

beforeEach(() => {
  FakeRenderer.made = [];
  host = document.createElement('div');
  Object.defineProperty(host, 'clientWidth', { configurable: true, get: () => 400 });
  Object.defineProperty(host, 'clientHeight', { configurable: true, get: () => 200 });
  document.body.append(host);
  observers = [];
  vi.stubGlobal(
    'ResizeObserver',
    class {
      entry: { disconnected: boolean; callback: () => void };
      constructor(callback: () => void) {
        this.entry = { disconnected: false, callback };
        observers.push(this.entry);
      }
      observe() {}
      disconnect() {
        this.entry.disconnected = true;
      }
    },
  );
});

afterEach(() => host.remove());

async function builtScene(inputs: Parameters<typeof createBodyScene>[1]) {
  const { dependencies, pending } = deferredDependencies();
  const body = createBodyScene(host, inputs, dependencies);
  pending[0].resolve(fakeModel());
  await body.modelSettled;
  return body;
}

describe('3D body scene', () => {
  it('sets up camera, controls target and size as the view asks', async () => {
    const body = await builtScene({ values: {}, sex: 'male' });
    expect(body.camera.fov).toBe(75);
    expect(body.camera.aspect).toBe(2);
    expect([body.camera.near, body.camera.far]).toEqual([0.1, 1000]);
    expect(FakeRenderer.made[0].size).toEqual({ width: 400, height: 200 });
    expect(host.querySelectorAll('canvas')).toHaveLength(1);
    body.dispose();
  });

  it.each([
    ['male', 'Node_MaleSkinGeometry', ['Node_FemaleSkinGeometry', 'Node_MammaryGeometry', 'Node_OvariesGeometry', 'Node_UterusGeometry']],
    ['female', 'Node_FemaleSkinGeometry', ['Node_MaleSkinGeometry', 'Node_TesticlesGeometry', 'Node_ProstateGlandGeometry']],
  ] as const)('a %s patient without a scan shows only the skin %s', async (sex, skin, hidden) => {
    const body = await builtScene({ values: {}, sex });
    expect(shown(body.scene)).toEqual([skin]);
    const material = meshes(body.scene).get(skin)!.material as MeshStandardMaterial;
    expect([material.color.getHex(), material.opacity, material.transparent, material.depthWrite]).toEqual([0x999999, 0.1, true, false]);
    for (const name of hidden) expect(meshes(body.scene).get(name)!.visible).toBe(false);
    body.dispose();
  });

  it('colours each organ with a value by its band and hides the organs without one', async () => {
    const values = {
      Node_BrainGeometry: 44, Node_HeartGeometry: 45, Node_LiverGeometry: 109, Node_LungsGeometry: 110, Node_KidneyGeometry: 155,
    };
    const body = await builtScene({ values, sex: 'male' });
    const found = meshes(body.scene);
    expect(shown(body.scene)).toEqual([...Object.keys(values), 'Node_MaleSkinGeometry'].sort());
    expect(Object.keys(values).map((name) => colorOf(found.get(name)))).toEqual([0x5e005d, 0x7522e5, 0x9fd998, 0xf4eb56, 0x8f0000]);
    const brain = found.get('Node_BrainGeometry')!.material as MeshStandardMaterial;
    expect([brain.opacity, brain.metalness, brain.roughness, brain.depthWrite]).toEqual([0.9, 0, 0.6, false]);
    for (const name of ['Node_SpleenGeometry', 'Node_TonsilsGeometry', 'Node_ThymusGeometry']) expect(found.get(name)!.visible).toBe(false);
    body.dispose();
  });

  it('paints no organ whose value is not a finite number', async () => {
    const body = await builtScene({
      values: { Node_BrainGeometry: Number.NaN, Node_HeartGeometry: Number.POSITIVE_INFINITY },
      sex: 'male',
    });
    expect(shown(body.scene)).toEqual(['Node_MaleSkinGeometry']);
    body.dispose();
  });

  it('centres the model on the origin', async () => {
    const body = await builtScene({ values: {}, sex: 'male' });
    const model = body.scene.children.find((child) => child instanceof Group)!;
    expect(model.position.toArray()).toEqual([-10, -10, -10]);
    body.dispose();
  });

  it('tears down everything: canvas, frame loop, size observer, renderer', async () => {
    const body = await builtScene({ values: { Node_BrainGeometry: 100 }, sex: 'female' });
    const renderer = FakeRenderer.made[0];
    expect(renderer.loop).not.toBeNull();
    body.dispose();
    expect(host.querySelector('canvas')).toBeNull();
    expect(renderer.loop).toBeNull();
    expect(renderer.disposed).toBe(true);
    expect(observers.every((o) => o.disconnected)).toBe(true);
    expect(body.scene.children.some((child) => child instanceof Group)).toBe(false);
  });

  it('draws on demand: once for the model, once per resize, and not at all while nothing changes', async () => {
    const { dependencies, pending } = deferredDependencies();
    const body = createBodyScene(host, { values: { Node_BrainGeometry: 100 }, sex: 'male' }, dependencies);
    const renderer = FakeRenderer.made[0];
    // The empty scene is drawn at once, then the loop stops.
    expect(renderer.runFrames()).toBe(1);
    expect(renderer.loop).toBeNull();
    pending[0].resolve(fakeModel());
    await body.modelSettled;
    expect(renderer.runFrames()).toBe(1);
    expect(renderer.loop).toBeNull();
    observers[0].callback();
    observers[0].callback();
    expect(renderer.runFrames()).toBe(1);
    expect(renderer.renders).toBe(3);
    body.dispose();
    observers[0].callback();
    expect(renderer.loop).toBeNull();
  });

  it('draws again when the browser gives back a lost WebGL context', async () => {
    const { dependencies, pending } = deferredDependencies();
    const body = createBodyScene(host, { values: { Node_BrainGeometry: 100 }, sex: 'male' }, dependencies);
    const renderer = FakeRenderer.made[0];
    pending[0].resolve(fakeModel());
    await body.modelSettled;
    renderer.runFrames();
    const before = renderer.renders;
    renderer.domElement.dispatchEvent(new Event('webglcontextrestored'));
    expect(renderer.runFrames()).toBe(1);
    expect(renderer.renders).toBe(before + 1);
    body.dispose();
    renderer.domElement.dispatchEvent(new Event('webglcontextrestored'));
    expect(renderer.loop).toBeNull();
  });

  it('drops a model that arrives after its scene was torn down', async () => {
    const { dependencies, pending } = deferredDependencies();
    const first = createBodyScene(host, { values: {}, sex: 'male' }, dependencies);
    first.dispose();
    const second = createBodyScene(host, { values: {}, sex: 'female' }, dependencies);
    const late = fakeModel();
    pending[0].resolve(late);
    pending[1].resolve(fakeModel());
    await Promise.all([first.modelSettled, second.modelSettled]);
    expect(first.scene.children.includes(late)).toBe(false);
    expect(shown(second.scene)).toEqual(['Node_FemaleSkinGeometry']);
    expect(host.querySelectorAll('canvas')).toHaveLength(1);
    second.dispose();
  });

  it('keeps running with the empty scene when the model cannot be loaded', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { dependencies, pending } = deferredDependencies();
    const body = createBodyScene(host, { values: {}, sex: 'male' }, dependencies);
    pending[0].reject(new Error('404'));
    await body.modelSettled;
    expect(error).toHaveBeenCalledWith('GLB loading error:', new Error('404'));
    expect(FakeRenderer.made[0].loop).not.toBeNull();
    body.dispose();
  });

  it('follows the view size', async () => {
    let width = 400;
    Object.defineProperty(host, 'clientWidth', { configurable: true, get: () => width });
    const body = await builtScene({ values: {}, sex: 'male' });
    width = 800;
    observers[0].callback();
    expect(body.camera.aspect).toBe(4);
    expect(FakeRenderer.made[0].size).toEqual({ width: 800, height: 200 });
    body.dispose();
  });
});
