// The 3D body's scene, kept apart from React: built on a host element, torn
// down completely. The renderer and the model loader can be replaced, so the
// rules (what is shown, how it is coloured, what a late model does) are tested
// without a GPU.
import {
  AmbientLight, Box3, Color, DirectionalLight, DoubleSide, Mesh, MeshStandardMaterial, PerspectiveCamera, Scene,
  Vector3, WebGLRenderer, type Material, type Object3D,
} from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import type { OrganValues } from './computeOrganValues';
import { organBodyColor } from './organBands';
import type { OrganSex } from './organTable';

export const BODY_MODEL_URL = '/body.glb';

const SKIN_OF: Record<OrganSex, string> = { male: 'Node_MaleSkinGeometry', female: 'Node_FemaleSkinGeometry' };

/** The part of a WebGL renderer the scene uses. */
export interface BodyRenderer {
  domElement: HTMLCanvasElement;
  setSize(width: number, height: number): void;
  setPixelRatio(ratio: number): void;
  setAnimationLoop(loop: (() => void) | null): void;
  render(scene: Scene, camera: PerspectiveCamera): void;
  dispose(): void;
  forceContextLoss(): void;
}

export interface BodySceneDependencies {
  createRenderer(): BodyRenderer;
  /** Loads the model's root object; rejects when it cannot. */
  loadModel(url: string): Promise<Object3D>;
}

export const browserBodySceneDependencies: BodySceneDependencies = {
  createRenderer: () => new WebGLRenderer({ antialias: true }),
  loadModel: async (url) => (await new GLTFLoader().loadAsync(url)).scene,
};

export interface BodySceneInputs {
  values: OrganValues;
  sex: OrganSex;
}

export interface BodyScene {
  scene: Scene;
  camera: PerspectiveCamera;
  /** Settles once the model is in the scene, dropped, or failed to load. */
  modelSettled: Promise<void>;
  dispose(): void;
}

function organMaterial(value: number): MeshStandardMaterial {
  return new MeshStandardMaterial({
    color: organBodyColor(value),
    transparent: true,
    opacity: 0.9,
    metalness: 0,
    roughness: 0.6,
    depthWrite: false,
    side: DoubleSide,
  });
}

function skinMaterial(): MeshStandardMaterial {
  return new MeshStandardMaterial({
    color: 0x999999,
    transparent: true,
    opacity: 0.1,
    metalness: 0.1,
    roughness: 0.9,
    depthWrite: false,
    side: DoubleSide,
  });
}

/**
 * Shows the patient's skin and every organ with a finite value, coloured by
 * its band; hides the rest (the other sex's skin, organs without a value, and
 * the spleen, tonsils and thymus, which have none). Values that are not finite
 * numbers paint nothing rather than the top band's colour.
 */
export function dressBodyModel(model: Object3D, { values, sex }: BodySceneInputs): Material[] {
  const made: Material[] = [];
  model.traverse((object) => {
    if (!(object instanceof Mesh)) return;
    const value = values[object.name];
    if (object.name in values && Number.isFinite(value)) {
      object.material = organMaterial(value);
    } else if (object.name === SKIN_OF[sex]) {
      object.material = skinMaterial();
    } else {
      object.visible = false;
      return;
    }
    object.visible = true;
    made.push(object.material as Material);
  });
  return made;
}

function disposeModel(model: Object3D): void {
  model.traverse((object) => {
    if (!(object instanceof Mesh)) return;
    object.geometry.dispose();
    for (const material of [object.material].flat() as Material[]) material.dispose();
  });
}

export function createBodyScene(
  host: HTMLElement,
  inputs: BodySceneInputs,
  dependencies: BodySceneDependencies = browserBodySceneDependencies,
): BodyScene {
  const size = () => ({ width: Math.max(1, host.clientWidth), height: Math.max(1, host.clientHeight) });
  const scene = new Scene();
  scene.background = new Color(0xeafaff);

  const renderer = dependencies.createRenderer();
  renderer.setPixelRatio(globalThis.devicePixelRatio ?? 1);
  const { width, height } = size();
  renderer.setSize(width, height);
  host.appendChild(renderer.domElement);

  const camera = new PerspectiveCamera(75, width / height, 0.1, 1000);
  camera.position.set(0, 70, 60);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  controls.dampingFactor = 0.1;
  controls.enablePan = true;
  controls.minDistance = 10;
  controls.maxDistance = 500;
  controls.target.set(0, 60, 0);
  camera.lookAt(controls.target);
  controls.update();

  scene.add(new AmbientLight(0xffffff, 1.5));
  const sun = new DirectionalLight(0xffffff, 1.5);
  sun.position.set(20, 50, 20);
  scene.add(sun);

  let disposed = false;
  let model: Object3D | undefined;
  let materials: Material[] = [];

  // Frames are drawn on demand: a still scene costs nothing, which keeps key
  // presses quick under software rendering and spares a clinic PC's processor.
  // A request starts the frame loop; it stops itself after a frame in which
  // the controls have stopped moving (damping eases out over several frames).
  let frameRequested = false;
  let looping = false;
  const drawFrame = () => {
    frameRequested = false;
    const moving = controls.update();
    renderer.render(scene, camera);
    if (!moving && !frameRequested) {
      looping = false;
      renderer.setAnimationLoop(null);
    }
  };
  const requestFrame = () => {
    if (disposed) return;
    frameRequested = true;
    if (looping) return;
    looping = true;
    renderer.setAnimationLoop(drawFrame);
  };
  controls.addEventListener('change', requestFrame);
  // A lost WebGL context (a driver reset, too many contexts) is rebuilt by the
  // renderer when the browser gives it back, but nothing would draw on it.
  renderer.domElement.addEventListener('webglcontextrestored', requestFrame);

  const modelSettled = dependencies.loadModel(BODY_MODEL_URL).then(
    (loaded) => {
      if (disposed) {
        // The scene it was meant for is gone: never draw it.
        disposeModel(loaded);
        return;
      }
      loaded.position.set(0, 0, 0);
      loaded.scale.setScalar(1);
      const centre = new Box3().setFromObject(loaded).getCenter(new Vector3());
      loaded.position.sub(centre);
      materials = dressBodyModel(loaded, inputs);
      model = loaded;
      scene.add(loaded);
      requestFrame();
    },
    (error: unknown) => {
      if (!disposed) console.error('GLB loading error:', error);
    },
  );

  const resize = () => {
    const next = size();
    camera.aspect = next.width / next.height;
    camera.updateProjectionMatrix();
    renderer.setSize(next.width, next.height);
    requestFrame();
  };
  const observer = new ResizeObserver(resize);
  observer.observe(host);
  resize();


  return {
    scene,
    camera,
    modelSettled,
    dispose() {
      if (disposed) return;
      disposed = true;
      observer.disconnect();
      controls.removeEventListener('change', requestFrame);
      renderer.domElement.removeEventListener('webglcontextrestored', requestFrame);
      renderer.setAnimationLoop(null);
      controls.dispose();
      renderer.domElement.remove();
      if (model) {
        scene.remove(model);
        disposeModel(model);
      }
      for (const material of materials) material.dispose();
      renderer.dispose();
      // Browsers keep only a few WebGL contexts; give this one back now.
      renderer.forceContextLoss();
    },
  };
}
