import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../test/fakeNativeBridge';
import { NativeCommand } from '../native/shellApi';
import { openDefaultBrowser, openDefaultMailApp, openExternalURL } from './externalLinks';

let shell: FakeNativeBridge;
let restore: () => void;

beforeEach(() => {
  shell = new FakeNativeBridge().handle(NativeCommand.shellOpen, () => null);
  restore = shell.install();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  restore();
  vi.restoreAllMocks();
});

describe('openExternalURL', () => {
  it.each(['http://example.com', 'ftp://example.com', 'javascript:alert(1)', 'file:///etc/passwd', ' https://example.com', ''])(
    'refuses %j before anything else, with no toast',
    async (uri) => {
      vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
      const createToast = vi.fn();
      await expect(openExternalURL(uri, createToast)).rejects.toThrow(
        new Error('Invalid protocol to open external resource URI with'),
      );
      expect(createToast).not.toHaveBeenCalled();
      expect(shell.invocations).toEqual([]);
    },
  );

  it('hands https and mailto addresses to the shell in the desktop build', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    await openExternalURL('https://example.com/help');
    await openExternalURL('mailto:support@example.com');
    expect(shell.invocations).toEqual([
      { command: NativeCommand.shellOpen, args: { url: 'https://example.com/help' } },
      { command: NativeCommand.shellOpen, args: { url: 'mailto:support@example.com' } },
    ]);
  });

  it('opens a new window in the web build', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalURL('https://example.com');
    expect(open).toHaveBeenCalledWith('https://example.com', '_blank', 'noopener,noreferrer');
    expect(shell.invocations).toEqual([]);
  });

  it('turns a failure of the shell into a toast and returns normally', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    shell.handle(NativeCommand.shellOpen, () => {
      throw 'Command plugin:shell|open not allowed by ACL';
    });
    const createToast = vi.fn();
    await expect(openExternalURL('https://example.com', createToast)).resolves.toBeUndefined();
    expect(createToast).toHaveBeenCalledWith({ message: 'Failed to open link', variant: 'failure' });
    // without a toast function the failure is only logged
    await expect(openExternalURL('https://example.com')).resolves.toBeUndefined();
  });
});

describe('opening with the system', () => {
  it.each([
    [openDefaultBrowser, 'mailto:a@example.com', 'URL must start with https://'],
    [openDefaultMailApp, 'https://example.com', 'URL must start with mailto:'],
  ])('%o checks the scheme first', async (open, url, message) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    await expect(open(url)).rejects.toThrow(message);
  });

  it('is for the desktop build only', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    await expect(openDefaultBrowser('https://example.com')).rejects.toThrow(
      'This function can only be used in a native app environment',
    );
  });
});
