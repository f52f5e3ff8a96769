// @vitest-environment node
// A legacy file that is not UTF-8 (an export saved as Latin-1) is a file the
// import cannot parse: it is recorded as such, never imported with its
// letters replaced.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { convert } from './convertLegacyFiles';
import { loadAllFilePathsToUpload } from './gatherLegacyFiles';
import { generateLegacyExport, legacyId, patientRecord } from './testing/legacyExportFixtures';
import { nodeLegacyFiles, writeLegacyExport } from './testing/nodeLegacyFiles';

let root: string;
beforeAll(async () => {
  root = await mkdtemp(join(tmpdir(), 'quorvane-legacy-encoding-'));
});
afterAll(async () => {
  await rm(root, { recursive: true, force: true });
});

it.each([
  ['Latin-1', (text: string) => Buffer.from(text, 'latin1'), true],
  ['UTF-8', (text: string) => Buffer.from(text, 'utf8'), false],
])('a patient file in %s', async (encoding, encode, refused) => {
  const dir = join(root, encoding);
  await writeLegacyExport(dir, generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1 }));
  const id = legacyId('patients', 1);
  const path = join(dir, 'patients', `${id}.json`);
  await writeFile(path, encode(JSON.stringify(patientRecord(1, 1, 0, { FirstName: 'José' }))));

  const gathered = await loadAllFilePathsToUpload(() => {}, { selected: [dir] }, nodeLegacyFiles);
  const result = await convert(gathered, nodeLegacyFiles);

  if (refused) {
    expect(result.errors.filter((error) => error.id === id)).toEqual([
      {
        id,
        type: 'JSON_PARSE_ERROR',
        details: `Failed to parse JSON file for patient ID ${id} at path ${path}: TypeError: The encoded data was not valid for encoding utf-8`,
        path,
      },
    ]);
    expect(result.patients.size).toBe(0);
  } else {
    expect(result.errors).toEqual([]);
    expect(result.patients.get(id)?.patient.firstName).toBe('José');
  }
});
