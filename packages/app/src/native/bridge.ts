import type { NativeEventHandler, QuorvaneShellApi, Unlisten } from './shellApi';

export interface NativeBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: NativeEventHandler<T>): Promise<Unlisten>;
}

/** Failure of a shell command, carrying the shell's own message. */
export class NativeCommandError extends Error {
  override name = 'NativeCommandError';
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
  }
}

function injectedShellApi(): QuorvaneShellApi {
  const api = typeof window === 'undefined' ? undefined : window.__QUORVANE__;
  if (!api) {
    throw new Error('The desktop shell bridge is not available in this page');
  }
  return api;
}

// The shell rejects with a plain string ("Command x not found"); make it an Error
// so callers can rely on `message` and error reporting gets a stack. Anything
// else is passed on as it came: callers tell an unforeseen failure from the
// shell's own message (the scan reports it as an unknown error).
function asError(command: string, reason: unknown): unknown {
  return typeof reason === 'string' ? new NativeCommandError(command, reason) : reason;
}

/** The bridge over a shell API: the injected one in the page, a fake shell in tests. */
export function shellBridgeOver(shellApi: () => QuorvaneShellApi): NativeBridge {
  return {
    async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      const api = shellApi();
      try {
        return (await api.invoke(command, args)) as T;
      } catch (reason) {
        throw asError(command, reason);
      }
    },
    async listen<T>(event: string, handler: NativeEventHandler<T>): Promise<Unlisten> {
      return await shellApi().listen(event, handler as NativeEventHandler);
    },
  };
}

const shellBridge: NativeBridge = shellBridgeOver(injectedShellApi);

let current: NativeBridge = shellBridge;

export function getNativeBridge(): NativeBridge {
  return current;
}

/** Replaces the bridge (tests); returns a function that restores the previous one. */
export function setNativeBridge(bridge: NativeBridge): () => void {
  const previous = current;
  current = bridge;
  return () => {
    current = previous;
  };
}

export function invokeNative<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return current.invoke<T>(command, args);
}

export function listenNative<T = unknown>(event: string, handler: NativeEventHandler<T>): Promise<Unlisten> {
  return current.listen<T>(event, handler);
}
