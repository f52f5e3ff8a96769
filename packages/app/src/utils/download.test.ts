import { Blob as NodeBlob } from 'node:buffer';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../test/fakeNativeBridge';
import { NativeCommand } from '../native/shellApi';
import { download, isPlainDownloadFileName } from './download';

let shell: FakeNativeBridge;
let restore: () => void;

beforeEach(() => {
  shell = new FakeNativeBridge().handle(NativeCommand.fsWriteFile, () => null);
  restore = shell.install();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  restore();
  vi.restoreAllMocks();
});

// jsdom's Blob cannot give its bytes back; the web view's can, as Node's does.
const blobOf = (...parts: Array<string | Uint8Array>) => new NodeBlob(parts) as unknown as Blob;

describe('download in the desktop build', () => {
  beforeEach(() => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  });

  it('writes the bytes under the given name directly in Downloads', async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    await download(blobOf(bytes), 'anonymized-dataset.json');
    expect(shell.invocations).toEqual([
      {
        command: NativeCommand.fsWriteFile,
        args: { path: 'anonymized-dataset.json', base_dir: 'download', data: Buffer.from(bytes).toString('base64') },
      },
    ]);
  });

  it('writes a large file whole', async () => {
    const bytes = new Uint8Array(300_000).map((_, i) => i % 251);
    await download(blobOf(bytes), 'scan.json');
    const written = shell.invocations[0]!.args!.data as string;
    expect(Buffer.from(written, 'base64').equals(Buffer.from(bytes))).toBe(true);
  });

  it.each(['', '.', '..', '../evil.json', '..\\evil.json', 'sub/file.json', '/etc/passwd', 'C:\\x.json', 'a\u0000.json', 'a\nb.json'])(
    'refuses the name %j without writing',
    async (name) => {
      expect(isPlainDownloadFileName(name)).toBe(false);
      await expect(download(new Blob(['x']), name)).rejects.toThrow(
        new Error(`Failed to write file "${name}" to downloads folder`),
      );
      expect(shell.invocations).toEqual([]);
    },
  );

  it.each(['scan_converted.json', 'Jane Doe scan 2026-01-01.json', 'résumé.txt'])('accepts the plain name %j', (name) => {
    expect(isPlainDownloadFileName(name)).toBe(true);
  });

  it('replaces a failure of the shell by its own message', async () => {
    shell.handle(NativeCommand.fsWriteFile, () => {
      throw 'forbidden path: /home/user/Downloads/x.json';
    });
    await expect(download(new Blob(['x']), 'x.json')).rejects.toThrow(
      new Error('Failed to write file "x.json" to downloads folder'),
    );
  });
});

describe('download elsewhere', () => {
  it('clicks a download link in the web build and releases the address at once', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const createObjectURL = vi.fn(() => 'blob:quorvane/1');
    const revokeObjectURL = vi.fn();
    vi.stubGlobal(
      'URL',
      class extends URL {
        static override createObjectURL = createObjectURL;
        static override revokeObjectURL = revokeObjectURL;
      },
    );
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe('a.json');
      expect(this.href).toBe('blob:quorvane/1');
    });
    await download(new Blob(['x']), 'a.json');
    expect(click).toHaveBeenCalledOnce();
    expect(revokeObjectURL).toHaveBeenCalledWith('blob:quorvane/1');
    expect(shell.invocations).toEqual([]);
  });

  it('fails in the component catalogue', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'storybook');
    await expect(download(new Blob(['x']), 'a.json')).rejects.toThrow('Unsupported environment to download blob in');
  });
});
