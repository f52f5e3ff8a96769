// The page side of the desktop shell, faked for browser tests and benchmarks:
// `window.__QUORVANE__` answers the scan command by playing a whole scan's 245
// progress events and then resolving with its data matrix, records files
// written to Downloads, keeps unsent scans in memory as the shell keeps them
// on disk (`failKeeps` makes every keep fail, as a full disk does), and
// rejects any other command as the shell does.
// Installed with addInitScript, so it is in place before the page's scripts.

export interface FakeKestrinSettings {
  /** Milliseconds between two progress events. */
  sampleDelayMs: number;
  /** Failure text the next scan is rejected with (after no progress), once. */
  failNext?: string;
  /** Failure text every scan is rejected with while it is set (a device unplugged). */
  failAlways?: string;
  /** Failure text every keep of an unsent scan is rejected with while it is set (a full disk). */
  failKeeps?: string;
  /** Records an earlier run left in the folder of kept scans, by file name, at every load of the page. */
  keptAtStart?: Record<string, string>;
}

export interface FakeShellState extends FakeKestrinSettings {
  scans: number;
  invocations: string[];
  downloads: { path: string; base_dir: string; data: string }[];
  progressEvents: number;
  /** The kept scans' records by file name. */
  kept: Record<string, string>;
}

declare global {
  interface Window {
    __FAKE_KESTRIN__?: FakeShellState;
  }
}

// Plain script text: it runs in the page as it stands, untouched by the test's compiler.
const INSTALL_FAKE_SHELL = `function installFakeShell(settings) {
  const listeners = new Map();
  let nextId = 1;
  const state = { ...settings, scans: 0, invocations: [], downloads: [], progressEvents: 0, kept: { ...settings.keptAtStart } };
  window.__FAKE_KESTRIN__ = state;
  const emit = (event, payload) => {
    for (const [id, handler] of listeners.get(event) ?? []) handler({ event, id, payload });
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  async function scan() {
    const scanNumber = state.scans++;
    let time = Date.now();
    const matrix = [];
    for (let front = 0; front < 7; front++) {
      const row = [];
      for (let back = 0; back < 7; back++) {
        const samples = [];
        for (let sample = 0; sample < 5; sample++) {
          time += 1;
          const value = 900 + 40 * scanNumber + 10 * front + back + sample / 10;
          samples.push({ sample_value: value, timestamp_ms: time });
          state.progressEvents++;
          emit('scan_progress', {
            front_electrode_index: front, back_electrode_index: back, sample_index: sample, measurement_value: value, timestamp_ms: time,
          });
          if (state.sampleDelayMs > 0) await sleep(state.sampleDelayMs);
        }
        row.push(samples);
      }
      matrix.push(row);
    }
    return {
      matrix,
      measurement_settings: {
        commutation_delay_ms: 22, input_bus_voltage: 4.98, inter_sample_delay_ms: 100, num_back_leads: 7, num_front_leads: 7,
        num_samples_per_pair: 5, shunt_resistor: 140, voltage_measurement_scale_factor: 0.001,
      },
    };
  }

  window.__QUORVANE__ = {
    async invoke(command, args) {
      state.invocations.push(command);
      if (command === 'run_kestrin_usb_test') {
        if (state.failAlways !== undefined) throw state.failAlways;
        if (state.failNext !== undefined) {
          const failure = state.failNext;
          state.failNext = undefined;
          throw failure;
        }
        return await scan();
      }
      if (command === 'plugin:fs|write_file') {
        state.downloads.push(args);
        return null;
      }
      if (command === 'plugin:app|version') return '0.30.0';
      if (command === 'keep_unsent_scan') {
        if (state.failKeeps !== undefined) throw state.failKeeps;
        state.kept[args.scan_id] = args.record;
        return null;
      }
      if (command === 'forget_unsent_scan') {
        delete state.kept[args.scan_id];
        return null;
      }
      if (command === 'list_unsent_scans') {
        return { records: Object.entries(state.kept).map(([file, record]) => ({ file, record })), set_aside: [] };
      }
      throw 'Command ' + command + ' not found';
    },
    listen(event, handler) {
      const id = nextId++;
      const forEvent = listeners.get(event) ?? new Map();
      forEvent.set(id, handler);
      listeners.set(event, forEvent);
      return Promise.resolve(() => {
        forEvent.delete(id);
      });
    },
  };
}

`;

/** The fake as a script for addInitScript. */
export function fakeShellScript(settings: FakeKestrinSettings): string {
  return `(${INSTALL_FAKE_SHELL})(${JSON.stringify(settings)});`;
}
