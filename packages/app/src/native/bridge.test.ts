import { afterEach, describe, expect, it, vi } from 'vitest';
import { getNativeBridge, invokeNative, listenNative, NativeCommandError } from './bridge';
import { FakeNativeBridge } from '../test/fakeNativeBridge';
import type { QuorvaneShellApi } from './shellApi';

afterEach(() => {
  delete window.__QUORVANE__;
});

function injectShell(api: Partial<QuorvaneShellApi>) {
  window.__QUORVANE__ = { invoke: vi.fn(), listen: vi.fn(), ...api } as QuorvaneShellApi;
}

describe('shell bridge', () => {
  it('passes commands and answers through the injected API', async () => {
    const invoke = vi.fn(async () => '0.30.0');
    injectShell({ invoke });
    await expect(invokeNative('plugin:app|version')).resolves.toBe('0.30.0');
    expect(invoke).toHaveBeenCalledWith('plugin:app|version', undefined);
  });

  it("turns the shell's text rejections into errors carrying the text", async () => {
    injectShell({ invoke: () => Promise.reject('Command run_kestrin_usb_test  not found') });
    const failure = await invokeNative('run_kestrin_usb_test ').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(NativeCommandError);
    expect((failure as Error).message).toBe('Command run_kestrin_usb_test  not found');
  });

  it('passes any other rejection on unchanged', async () => {
    const reason = { code: 7 };
    injectShell({ invoke: () => Promise.reject(reason) });
    await expect(invokeNative('run_kestrin_usb_test')).rejects.toBe(reason);
  });

  it('fails plainly outside the desktop shell', async () => {
    await expect(invokeNative('plugin:app|version')).rejects.toThrow('The desktop shell bridge is not available in this page');
  });

  it('hands back the unlisten function whether the shell returns it or a promise of it', async () => {
    const unlisten = vi.fn();
    injectShell({ listen: () => unlisten });
    expect(await listenNative('scan_progress', () => {})).toBe(unlisten);
    injectShell({ listen: async () => unlisten });
    expect(await listenNative('scan_progress', () => {})).toBe(unlisten);
  });
});

describe('fake bridge', () => {
  it('replaces the shell for a test and is restored after', async () => {
    const shellBridge = getNativeBridge();
    const fake = new FakeNativeBridge().handle('plugin:app|version', () => '9.9.9');
    const restore = fake.install();
    await expect(invokeNative('plugin:app|version')).resolves.toBe('9.9.9');
    // Refusals come as the shell's plain text and go through the bridge's own handling.
    const refused = await invokeNative('plugin:http|fetch').catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(NativeCommandError);
    expect((refused as Error).message).toBe('Command plugin:http|fetch not found');
    fake.handle('run_kestrin_usb_test', () => Promise.reject('Scan thread failed!'));
    const failed = await invokeNative('run_kestrin_usb_test').catch((error: unknown) => error);
    expect(failed).toEqual(new NativeCommandError('run_kestrin_usb_test', 'Scan thread failed!'));
    expect(fake.invocations.map((i) => i.command)).toEqual(['plugin:app|version', 'plugin:http|fetch', 'run_kestrin_usb_test']);

    const seen: unknown[] = [];
    const unlisten = await listenNative('scan_progress', (event) => seen.push(event.payload));
    fake.emit('scan_progress', { sample_index: 1 });
    unlisten();
    fake.emit('scan_progress', { sample_index: 2 });
    expect(seen).toEqual([{ sample_index: 1 }]);

    restore();
    expect(getNativeBridge()).toBe(shellBridge);
  });
});
