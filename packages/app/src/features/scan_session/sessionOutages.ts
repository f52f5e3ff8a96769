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
 * failure (the only one that is told with a toast) and ends with the first
 * answer. The status line of the workspace follows it.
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

  /** An upload got no answer; true when this begins an outage (and so is to be told). */
  serverUnanswered(): boolean {
    if (this.state.serverAway) return false;
    this.set({ serverAway: true });
    return true;
  }

  serverAnswered(): void {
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
