import { setNativeBridge, shellBridgeOver } from '../native/bridge';
import type { NativeEventHandler, QuorvaneShellApi } from '../native/shellApi';

export interface FakeInvocation {
  command: string;
  args: Record<string, unknown> | undefined;
}

/** The fake shell's folder of kept scans; the test reads and changes it as the run goes. */
export interface UnsentScansFolderState {
  files: Map<string, string>;
  failKeeps?: string;
  setAside?: { file: string; reason: string }[];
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

  /**
   * Answers the three commands of the kept scans' folder as the shell does,
   * over `folder.files` (file name, the scan id, to record text): a keep
   * resolves once the record is stored, or rejects with `folder.failKeeps`
   * while it is set (a full disk); a listing names each record's file and,
   * once, the files in `folder.setAside` (moved aside by the shell); a forget
   * removes the file it names.
   */
  emulateUnsentScansFolder(folder: UnsentScansFolderState): this {
    return this.handle('keep_unsent_scan', (args) => {
      if (folder.failKeeps !== undefined) throw folder.failKeeps;
      folder.files.set(String(args?.scan_id), String(args?.record));
      return null;
    })
      .handle('list_unsent_scans', () => ({
        records: [...folder.files].map(([file, record]) => ({ file, record })),
        set_aside: (folder.setAside ?? []).splice(0),
      }))
      .handle('forget_unsent_scan', (args) => {
        folder.files.delete(String(args?.scan_id));
        return null;
      });
  }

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
