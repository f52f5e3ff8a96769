import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { authScopes, Quorvane_tRPC_Client, TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../../contexts/toasts';
import { SessionProvider, signedInAs } from '../../features/auth/testing';
import { FakeNativeBridge } from '../../test/fakeNativeBridge';
import { generateLegacyExport, hostileLegacyExport, legacyId } from './testing/legacyExportFixtures';
import { writeLegacyExport } from './testing/nodeLegacyFiles';

vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
const { ImportLegacyDataScreen } = await import('./ImportLegacyDataScreen');

let api: TestApi;
let root: string;
let trpc: Quorvane_tRPC_Context;

/** The shell's dialog, file-system and path plugins, answered from the real disk as the shell would. */
function shellOver(chosen: string[]): FakeNativeBridge {
  return new FakeNativeBridge()
    .handle('plugin:dialog|open', (args) => {
      expect(args).toMatchObject({ directory: true, multiple: true });
      return chosen;
    })
    .handle('plugin:fs|read_dir', async (args) =>
      (await readdir(String(args!.path), { withFileTypes: true })).map((entry) => ({
        name: entry.name,
        is_directory: entry.isDirectory(),
        is_file: entry.isFile(),
        is_symlink: entry.isSymbolicLink(),
      })),
    )
    .handle('plugin:fs|exists', (args) => existsSync(String(args!.path)))
    .handle('plugin:fs|read_text_file', (args) => readFile(String(args!.path), 'utf8'))
    .handle('plugin:path|join', (args) => join(...(args!.paths as string[])));
}

function Address() {
  const location = useLocation();
  return <output data-testid="address">{location.pathname}</output>;
}

function renderScreen() {
  render(
    <ToastsProvider>
      <SessionProvider session={signedInAs(SUBJECTS.administrator, ['Quorvane Admin'])}>
        <TRPC_Context.Provider value={trpc}>
          <MemoryRouter initialEntries={['/admin/import_legacy_data']}>
            <Routes>
              <Route path="/admin/import_legacy_data" element={<ImportLegacyDataScreen />} />
              <Route path="*" element={null} />
            </Routes>
            <Address />
          </MemoryRouter>
        </TRPC_Context.Provider>
      </SessionProvider>
    </ToastsProvider>,
  );
}

const press = (name: string) => fireEvent.click(screen.getByRole('button', { name: new RegExp(name) }));
const line = (text: string) => screen.findByText(text, {}, { timeout: 10_000 });

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  api = await startTestApi();
  await api.seed(WORLD);
  root = await mkdtemp(join(tmpdir(), 'quorvane-import-screen-'));
  const token = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: authScopes.join(' ') });
  const url = new URL(api.trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  client.auth = { isAuthenticated: true, getAccessTokenSilently: async () => token, getAccessTokenWithPopup: async () => token };
  trpc = { initialized: true, getClient: () => client.client, acquireAccessToken: async () => token, setAuth: () => {} };
});
afterAll(async () => {
  await api?.close();
  if (root) await rm(root, { recursive: true, force: true });
});
afterEach(() => {
  vi.unstubAllEnvs();
});

describe('import legacy data screen', () => {
  it('walks a good and a hostile export through the four stages in the desktop build', { timeout: 30_000 }, async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    const good = join(root, 'good');
    const hostile = join(root, 'hostile');
    await writeLegacyExport(good, generateLegacyExport({ practitioners: 1, patientsEach: 2, scansEach: 2 }));
    await writeLegacyExport(hostile, hostileLegacyExport().tree);
    const restore = shellOver([good, hostile]).install();
    try {
      renderScreen();
      expect(screen.getByText('No directories selected')).toBeTruthy();
      press('Select Directories');
      await line(good);
      await line(hostile);

      press('Gather data files for upload');
      await line('# of practitioners: 5');
      await line('# of patients: 12');
      await line('# of scans: 14');
      expect(screen.getByText('No conversion results available')).toBeTruthy();

      press('Convert Legacy to Modern Format');
      await line('Clinicians extracted: 2');
      await line('Patients extracted: 5');
      await line('Scans extracted: 5');
      // Kinds in the order they first occurred, with their labels and counts.
      const errorLines = screen.getByRole('heading', { name: 'Errors by type' }).nextElementSibling!.textContent;
      expect(errorLines).toBe(
        [
          'JSON Parse Error: 6',
          'Invalid Patient Sex: 1',
          'Patient Has No Practitioner ID: 1',
          'Patient Unrealistically Old: 1',
          'Patient DOB In Future: 1',
          'Invalid Biometric Data: 1',
          'Scan Has Invalid Patient: 1',
          'Scan Has Patient ID for Non-Existent Patient: 1',
          'Scan Matrix Non-Number Sample Value: 1',
          'Scan Matrix Negative Sample Value: 1',
          'Scan Matrix Unacceptable # of Zero Sample Value (Exceeds 5): 1',
          'Scan Invalid Matrix Unknown Error: 1',
          'Scan Measurement Time In Future: 1',
          'Scan Measurement Settings Invalid: 1',
        ].join(''),
      );
      await line('# of clinicians: 2');

      press('Upload Data');
      await line('Clinicians uploaded: 2');
      for (const text of ['Patients uploaded: 4', 'Scans uploaded: 5', 'Patients failed: 1', 'Scans skipped (already exists): 0']) {
        expect(screen.getByText(text)).toBeTruthy();
      }
      await line('Upload finished with failures: 13 added, 0 already present, 1 failed');
      expect(screen.queryByText('Upload successful')).toBeNull();
    } finally {
      restore();
    }
  });

  it('lists each failed file with its reason, and counts the records sent while an upload runs', { timeout: 30_000 }, async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    const dir = join(root, 'one-bad-of-each');
    const tree = generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 2, set: 3 });
    const badScan = `${legacyId('scans', 2, 3)}.json`;
    tree.scans[badScan] = tree.scans[badScan]!.replace(/1664\s*\]/, '1e400]');
    const badPatient = `${legacyId('patients', 2, 3)}.json`;
    tree.patients[badPatient] = '{"ID": 7}';
    await writeLegacyExport(dir, tree);
    // The scan upload waits until the test lets it go, so the screen is seen mid-upload.
    let releaseScans!: () => void;
    const scansReleased = new Promise<void>((resolve) => (releaseScans = resolve));
    const plainTrpc = trpc;
    if (!plainTrpc.initialized) throw new Error('The API client is not set up');
    const client = plainTrpc.getClient();
    const gatedClient = new Proxy(client, {
      get: (target, key) =>
        key === 'scans'
          ? { upload: { mutate: async (...args: Parameters<typeof client.scans.upload.mutate>) => (await scansReleased, client.scans.upload.mutate(...args)) } }
          : (target as unknown as Record<PropertyKey, unknown>)[key],
    });
    trpc = { ...plainTrpc, getClient: () => gatedClient };
    const restore = shellOver([dir]).install();
    try {
      renderScreen();
      press('Select Directories');
      await line(dir);
      press('Gather data files for upload');
      await line('# of scans: 2');
      press('Convert Legacy to Modern Format');
      await line('Scans extracted: 1');

      const failed = screen.getByRole('list', { name: 'Files that failed' });
      const entries = [...failed.querySelectorAll('li')].map((item) => [...item.children].map((part) => part.textContent));
      expect(entries).toEqual([
        [join(dir, 'patients', badPatient), expect.stringMatching(/^JSON Parse Error: Failed to parse JSON file for patient ID .* Error: Invalid patient ID$/)],
        [join(dir, 'scans', badScan), 'Scan Matrix Non-Number Sample Value: Invalid scan data, sample [6, 6, 4] is not a number: 1e400'],
      ]);
      expect(failed.tabIndex).toBe(0);

      press('Upload Data');
      await line('Records sent: 3 of 4');
      expect(screen.getByRole('progressbar', { name: 'Records sent: 3 of 4' })).toBeTruthy();
      expect((screen.getByRole('button', { name: /Upload Data/ }) as HTMLButtonElement).disabled).toBe(true);
      releaseScans();
      await line('Scans uploaded: 1');
      expect(screen.queryByText(/Records sent:/)).toBeNull();
    } finally {
      releaseScans();
      trpc = plainTrpc;
      restore();
    }
  });

  it('sends the web build back to the administration home', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    renderScreen();
    await waitFor(() => expect(screen.getByTestId('address').textContent).toBe('/admin'));
    await line('Import Legacy Data is not supported in this app environment');
  });
});
