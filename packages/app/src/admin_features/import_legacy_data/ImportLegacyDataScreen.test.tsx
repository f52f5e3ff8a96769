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
import { generateLegacyExport, hostileLegacyExport } from './testing/legacyExportFixtures';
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

  it('sends the web build back to the administration home', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    renderScreen();
    await waitFor(() => expect(screen.getByTestId('address').textContent).toBe('/admin'));
    await line('Import Legacy Data is not supported in this app environment');
  });
});
