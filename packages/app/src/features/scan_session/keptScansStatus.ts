import { useSyncExternalStore } from 'react';
import { useAppStore } from '../../store/hooks';

/** What the page knows of the scans kept on this computer, for the status line and the close question. */
export interface KeptScansState {
  /** Ids of this page's scans whose record, as last written, is on disk. */
  onDisk: ReadonlySet<string>;
  /** Ids of this page's scans whose last keep failed: they exist only in this page's memory. */
  notSaved: ReadonlySet<string>;
  /** Tags whose scan's record holding them is on disk, by `scan_tag_ref_id`. */
  tagsOnDisk: ReadonlySet<string>;
  /** Scans an earlier run kept for the signed-in user that have not reached the server yet. */
  waitingFromEarlier: number;
  /** Scans kept on this computer for other users: sent when their user signs in. */
  ofOtherUsers: number;
  /** The last try to send kept scans found no server. */
  serverAway: boolean;
}

const EMPTY: KeptScansState = {
  onDisk: new Set(),
  notSaved: new Set(),
  tagsOnDisk: new Set(),
  waitingFromEarlier: 0,
  ofOtherUsers: 0,
  serverAway: false,
};

/** A small external store: the keeper writes, the status line and the close question read. */
export class KeptScansStatus {
  private state: KeptScansState = EMPTY;
  private readonly listeners = new Set<() => void>();

  readonly get = (): KeptScansState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  update(change: Partial<KeptScansState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}

// One per store, like the store's own slice, so the close question (which
// holds the store) reads the same status as the keeper writes.
const statuses = new WeakMap<object, KeptScansStatus>();

export function keptScansStatusFor(store: object): KeptScansStatus {
  let status = statuses.get(store);
  if (!status) {
    status = new KeptScansStatus();
    statuses.set(store, status);
  }
  return status;
}

export function useKeptScansStatus(): KeptScansState {
  const status = keptScansStatusFor(useAppStore());
  return useSyncExternalStore(status.subscribe, status.get, status.get);
}
