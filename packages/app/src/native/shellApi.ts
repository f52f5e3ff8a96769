// The page side of the desktop shell's bridge. The shell injects
// `window.__QUORVANE__` into every page of its local origin before page
// scripts run; everything the web client asks of the shell goes through the
// one `NativeBridge` below, so tests can swap in a fake with setNativeBridge.

/** An event the shell emits to the page, e.g. "scan_progress". */
export interface NativeEvent<T = unknown> {
  event: string;
  /** The shell's id of the subscription the event was delivered to. */
  id?: number;
  payload: T;
}

export type NativeEventHandler<T = unknown> = (event: NativeEvent<T>) => void;
export type Unlisten = () => void;

/** What the shell injects as `window.__QUORVANE__`. */
export interface QuorvaneShellApi {
  /**
   * Runs a command; the promise rejects with the shell's message (a string) when the command fails or is refused.
   * A file read whole arrives as a string (text) or a Uint8Array (bytes).
   */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to an event; resolves (or returns) the function that ends the subscription. */
  listen(event: string, handler: NativeEventHandler): Promise<Unlisten> | Unlisten;
}

declare global {
  interface Window {
    __QUORVANE__?: QuorvaneShellApi;
  }
}

/** Commands of the shell and its plugins that the web client uses, with the arguments it sends. */
export const NativeCommand = {
  /** The application's version as the shell reports it, e.g. "0.30.0". No arguments. */
  appVersion: 'plugin:app|version',
  /** Opens an https:// or mailto: address with the system. Arguments: { url }. */
  shellOpen: 'plugin:shell|open',
  /** Writes a whole file. Arguments: { path, base_dir: "download", data } with data base64-encoded. */
  fsWriteFile: 'plugin:fs|write_file',
  /** The native open dialog. Arguments: { directory, multiple, title? }; answers a path, a list of paths, or null when cancelled. */
  dialogOpen: 'plugin:dialog|open',
  /** Lists a directory. Arguments: { path }; answers entries { name, is_directory, is_file, is_symlink }. */
  fsReadDir: 'plugin:fs|read_dir',
  /** Whether a path exists. Arguments: { path }. */
  fsExists: 'plugin:fs|exists',
  /**
   * A whole file as UTF-8 text. Arguments: { path }. Refused, with the shell's message, for a file
   * that is not UTF-8 throughout (no byte is replaced), that is not a regular file, or that is
   * larger than 128 MiB.
   */
  fsReadTextFile: 'plugin:fs|read_text_file',
  /** Joins path segments with the platform's separator. Arguments: { paths }. */
  pathJoin: 'plugin:path|join',
  /** Runs one scan on the Kestrin device. No arguments. */
  runKestrinUsbTest: 'run_kestrin_usb_test',
  /** Keeps a scan not yet on the server in the app's data folder, written whole. Arguments: { scan_id, record } (text). */
  keepUnsentScan: 'keep_unsent_scan',
  /** Removes a kept scan; one already gone is fine. Arguments: { scan_id }. */
  forgetUnsentScan: 'forget_unsent_scan',
  /** The kept scans' records, as texts. No arguments. */
  listUnsentScans: 'list_unsent_scans',
} as const;
