import { setNativeBridge, shellBridgeOver } from '../native/bridge';
import type { NativeEventHandler, QuorvaneShellApi } from '../native/shellApi';

export interface FakeInvocation {
  command: string;
  args: Record<string, unknown> | undefined;
}

export type FakeCommandHandler = (args: Record<string, unknown> | undefined) => unknown;

/**
 * A stand-in for the desktop shell in tests: answers the commands it is given
 * handlers for, refuses the rest with a plain text as the shell does, records
 * every invocation, and lets the test emit events to the page's listeners. It
 * takes the place of the shell's injected API, not of the page's bridge, so
 * the bridge's own handling of the shell's answers runs in every test.
 */
export class FakeNativeBridge {
  readonly invocations: FakeInvocation[] = [];
  private readonly handlers = new Map<string, FakeCommandHandler>();
  private readonly listeners = new Map<string, Set<NativeEventHandler>>();

  handle(command: string, handler: FakeCommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  /** What the shell injects as `window.__QUORVANE__`. */
  readonly shellApi: QuorvaneShellApi = {
    invoke: async (command, args) => {
      this.invocations.push({ command, args });
      const handler = this.handlers.get(command);
      // The shell refuses an unknown command with its message as a plain string.
      if (!handler) throw `Command ${command} not found`; // eslint-disable-line @typescript-eslint/only-throw-error
      return await handler(args);
    },
    listen: async (event, handler) => {
      const set = this.listeners.get(event) ?? new Set();
      set.add(handler);
      this.listeners.set(event, set);
      return () => {
        set.delete(handler);
      };
    },
  };

  emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler({ event, payload });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** Makes this fake the shell the page's bridge talks to; returns the restore function. */
  install(): () => void {
    return setNativeBridge(shellBridgeOver(() => this.shellApi));
  }
}
