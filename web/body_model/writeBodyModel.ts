// Writes the body model into the web client's public folder, from where the
// export (and so the desktop program's asset table) carries it as "/body.glb".
import { writeFileSync } from 'node:fs';
import { BODY_MODEL_PATH, buildBodyModel } from './bodyModel.ts';

const bytes = await buildBodyModel();
writeFileSync(BODY_MODEL_PATH, bytes);
console.log(`body model: ${bytes.byteLength} bytes -> ${BODY_MODEL_PATH}`);
