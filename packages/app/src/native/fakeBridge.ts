import { setNativeBridge, type NativeBridge } from './bridge';
import type { NativeEventHandler } from './shellApi';

export interface FakeInvocation {
  command: string;
  args: Record<string, unknown> | undefined;
}

export type FakeCommandHandler = (args: Record<string, unknown> | undefined) => unknown;

/**
 * A stand-in for the desktop shell in tests: answers the commands it is given
 * handlers for, rejects the rest as the shell does, records every invocation,
 * and lets the test emit events to the page's listeners.
 */
export class FakeNativeBridge implements NativeBridge {
  readonly invocations: FakeInvocation[] = [];
  private readonly handlers = new Map<string, FakeCommandHandler>();
  private readonly listeners = new Map<string, Set<NativeEventHandler>>();

  handle(command: string, handler: FakeCommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    this.invocations.push({ command, args });
    const handler = this.handlers.get(command);
    if (!handler) throw new Error(`Command ${command} not found`);
    return (await handler(args)) as T;
  }

  async listen<T>(event: string, handler: NativeEventHandler<T>) {
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler as NativeEventHandler);
    this.listeners.set(event, set);
    return () => {
      set.delete(handler as NativeEventHandler);
    };
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler({ event, payload });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** Installs this fake as the page's bridge; returns the restore function. */
  install(): () => void {
    return setNativeBridge(this);
  }
}
