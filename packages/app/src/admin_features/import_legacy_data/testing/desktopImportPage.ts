// The page of the desktop import test: packaged into a test build of the
// program in place of the web client, it writes a good and a hostile legacy
// export into Documents through the shell, gathers and converts them with the
// import's own code reading through the shell's file-system and path plugins,
// tries a folder outside the shell's scope, and writes what it saw into
// Downloads/legacy-import-results.json.
import { invokeNative } from '../../../native/bridge';
import { NativeCommand } from '../../../native/shellApi';
import { convert } from '../convertLegacyFiles';
import { loadAllFilePathsToUpload } from '../gatherLegacyFiles';
import { nativeLegacyFiles } from '../nativeLegacyFiles';
import { generateLegacyExport, hostileLegacyExport, legacyId, patientRecord, type LegacyExportTree, type LegacyKind } from './legacyExportFixtures';

const KINDS: LegacyKind[] = ['practitioners', 'patients', 'scans'];

async function writeExport(root: string, tree: LegacyExportTree): Promise<void> {
  for (const kind of KINDS) {
    const dir = await nativeLegacyFiles.join(root, kind);
    await invokeNative('plugin:fs|mkdir', { path: dir, recursive: true });
    for (const [name, content] of Object.entries(tree[kind])) {
      const path = await nativeLegacyFiles.join(dir, name);
      if (content === null) await invokeNative('plugin:fs|mkdir', { path, recursive: true });
      else await invokeNative(NativeCommand.fsWriteFile, { path, contents: content });
    }
  }
}

async function run(): Promise<unknown> {
  const documents = await invokeNative<string>('plugin:path|resolve_directory', { directory: 'Document' });
  const good = await nativeLegacyFiles.join(documents, 'legacy-good');
  const hostile = await nativeLegacyFiles.join(documents, 'legacy-hostile');
  await writeExport(good, generateLegacyExport({ practitioners: 2, patientsEach: 2, scansEach: 2 }));
  await writeExport(hostile, hostileLegacyExport().tree);
  // A file that is not UTF-8 at all: the shell must refuse to read it as text, not fail as a whole.
  const notText = await nativeLegacyFiles.join(hostile, 'scans', `${legacyId('scans', 11, 7)}.json`);
  await invokeNative(NativeCommand.fsWriteFile, { path: notText, data: btoa(String.fromCharCode(0xff, 0xfe, 0x7b, 0x80, 0x7d)) });
  // A patient file that is valid JSON but saved as Latin-1 ("José" with the single byte 0xE9):
  // refused as a file the import cannot parse, never imported with the letter replaced.
  const latin1Id = legacyId('patients', 11, 7);
  const latin1 = await nativeLegacyFiles.join(hostile, 'patients', `${latin1Id}.json`);
  await invokeNative(NativeCommand.fsWriteFile, { path: latin1, data: btoa(JSON.stringify(patientRecord(11, 1, 7, { FirstName: 'José' }))) });

  const toasts: string[] = [];
  const toast = ({ message }: { message: string }) => void toasts.push(message);
  const gathered = await loadAllFilePathsToUpload(toast, { selected: [good, hostile] }, nativeLegacyFiles);
  const conversion = await convert(gathered, nativeLegacyFiles);

  const outsideToasts: string[] = [];
  let outside: string;
  try {
    await loadAllFilePathsToUpload(({ message }) => void outsideToasts.push(message), { selected: ['/etc'] }, nativeLegacyFiles);
    outside = 'gathered';
  } catch (error) {
    outside = error instanceof Error ? error.message : String(error);
  }

  const firstScan = conversion.scans.values().next().value;
  return {
    toasts,
    gathered: { practitioners: gathered.practitioners.size, patients: gathered.patients.size, scans: gathered.scans.size },
    firstScanPath: gathered.scans.values().next().value,
    converted: {
      clinicians: conversion.clinicians.size,
      clinics: [...conversion.clinics.values()].map((clinic) => clinic.name),
      patients: conversion.patients.size,
      scans: conversion.scans.size,
    },
    errors: conversion.errors.map(({ type, id }) => ({ type, id })),
    latin1: { path: latin1, details: conversion.errors.find(({ id }) => id === latin1Id)?.details },
    firstScanSample: firstScan?.data.matrix[6][6][4].sample_value,
    outside,
    outsideToasts,
  };
}

void (async () => {
  const status = document.getElementById('status')!;
  let results: unknown;
  try {
    results = { ok: true, value: await run() };
  } catch (error) {
    results = { ok: false, error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) };
  }
  await invokeNative(NativeCommand.fsWriteFile, {
    path: 'legacy-import-results.json',
    base_dir: 'download',
    contents: JSON.stringify(results),
  });
  status.textContent = 'done';
})();
