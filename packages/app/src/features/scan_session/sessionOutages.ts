import { useSyncExternalStore } from 'react';
import { useAppStore } from '../../store/hooks';

/** What the open workspace is waiting for: the API server to answer, the device to come back. */
export interface SessionOutages {
  /** Uploads get no answer; what is queued waits and is sent once the server answers again. */
  serverAway: boolean;
  /** The last scan found no device. */
  deviceMissing: boolean;
}

const NONE: SessionOutages = { serverAway: false, deviceMissing: false };

/**
 * The loops' view of an outage as one episode: it begins with the first
 * failure (each loop tells its first one with a toast, no later one) and ends
 * with the first answer. The status line of the workspace follows it.
 */
export class SessionOutageStatus {
  private state: SessionOutages = NONE;
  private readonly listeners = new Set<() => void>();

  readonly get = (): SessionOutages => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(change: Partial<SessionOutages>): void {
    const next = { ...this.state, ...change };
    if (next.serverAway === this.state.serverAway && next.deviceMissing === this.state.deviceMissing) return;
    this.state = next;
    for (const listener of this.listeners) listener();
  }

  // The loops that have told the user of the outage under way: each tells it once, in its own words.
  private readonly told = new Set<string>();

  /**
   * An upload of `loop` ("scans", "tags") got no answer; true when that loop
   * has not yet told of this outage (and so is to tell it now).
   */
  serverUnanswered(loop: string): boolean {
    this.set({ serverAway: true });
    if (this.told.has(loop)) return false;
    this.told.add(loop);
    return true;
  }

  serverAnswered(): void {
    this.told.clear();
    this.set({ serverAway: false });
  }

  /** A scan found no device; true when the device was there until now (and so is to be told). */
  deviceNotFound(): boolean {
    if (this.state.deviceMissing) return false;
    this.set({ deviceMissing: true });
    return true;
  }

  /** A scan reached the device, whatever its outcome. */
  deviceAnswered(): void {
    this.set({ deviceMissing: false });
  }

  /** A new session starts without the last one's outages. */
  clear(): void {
    this.told.clear();
    this.set(NONE);
  }
}

// One per store, like the store's own slice: timers restarted by a redrawn
// workspace go on with the episode their predecessors began.
const statuses = new WeakMap<object, SessionOutageStatus>();

export function sessionOutagesFor(store: object): SessionOutageStatus {
  let status = statuses.get(store);
  if (!status) {
    status = new SessionOutageStatus();
    statuses.set(store, status);
  }
  return status;
}

export function useSessionOutages(): SessionOutages {
  const status = sessionOutagesFor(useAppStore());
  return useSyncExternalStore(status.subscribe, status.get, status.get);
}
