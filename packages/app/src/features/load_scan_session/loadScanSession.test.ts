import type { Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { describe, expect, it, vi } from 'vitest';
import { makeStore } from '../../store/makeStore';
import { ASSESSMENT, SESSION_A, SESSION_B, makeSerializedMatrix } from '../scan_session/testing/fixtures';
import { orderSessionScans, readLoaderQuery, runSessionLoader, type LoaderDependencies } from './prepareScanSession';

const NOW = 1_800_000_000_000;
const LIMIT = 16_200_000; // 4.5 hours
const USER = '6b1d3eb8-0d6e-4fc9-8a92-bd6a7f8192a3';

const scan = (scan_id: string, times: { measurement_time?: number; uploaded_at?: number }) => ({
  scan_id, user_id: USER, patient_id: SESSION_A.patient_id, session_id: SESSION_A.session_id,
  data: makeSerializedMatrix({ front: 1, back: 1, samples: 1 }), ...times,
});
const scanId = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const tagRef = (tag_name: string, scan_id: string, n: number) => ({
  scan_tag_ref_id: scanId(100 + n), assessment_id: ASSESSMENT.assessment_id, tag_name, scan_id,
  session_id: SESSION_A.session_id, user_id: USER, clinic_id: SESSION_A.clinic_id, tag_time: 5, uploaded_at: 6,
});

interface ServerAnswers {
  session?: () => Promise<unknown>;
  scans?: unknown[];
  /** In place of `scans`: the answer for each page asked for. */
  scanPage?: (page_index: number) => Promise<unknown[]>;
  tags?: unknown[];
  notes?: string | null;
  profile?: () => Promise<unknown>;
  assessment?: () => Promise<unknown>;
}

function fakeServer(answers: ServerAnswers = {}, session = SESSION_A) {
  const calls: string[] = [];
  const call = <T>(name: string, answer: () => Promise<T>) => vi.fn(async () => (calls.push(name), answer()));
  const client = {
    scan_sessions: {
      get_scan_session: { query: call('get_scan_session', answers.session ?? (async () => ({ ...session, user_id: USER, created_at: NOW, assessment_id: ASSESSMENT.assessment_id }))) },
      read_notes: { query: call('read_notes', async () => (answers.notes === undefined ? 'Patient was calm' : answers.notes)) },
      load_session_profile: { query: call('load_session_profile', answers.profile ?? (async () => { throw new Error('No session profile has been saved yet'); })) },
    },
    assessments: { get: { query: call('assessments.get', answers.assessment ?? (async () => ASSESSMENT)) } },
    scans: {
      query: {
        query: vi.fn(async ({ pagination }: { pagination: { page_index: number } }) => (
          calls.push('scans.query'), answers.scanPage ? answers.scanPage(pagination.page_index) : answers.scans ?? []
        )),
      },
    },
    scan_tags: { list_tags: { query: call('list_tags', async () => answers.tags ?? []) } },
  };
  const trpc = { initialized: true, setAuth: vi.fn(), acquireAccessToken: vi.fn(), getClient: () => client } as unknown as Quorvane_tRPC_Context;
  return { trpc, client, calls };
}

function loaderQuery(overrides: Record<string, string> = {}, session = SESSION_A) {
  return readLoaderQuery(new URLSearchParams({ ...session, session_start_time: String(NOW), patient_name: 'Ann Lee', patient_sex: 'female', ...overrides }));
}

function harness(trpc: Quorvane_tRPC_Context, { now = NOW, isCurrent = () => true } = {}) {
  const store = makeStore();
  const toasts: string[] = [];
  const addresses: string[] = [];
  const deps: LoaderDependencies = {
    trpc, auth: {} as LoaderDependencies['auth'],
    dispatch: store.dispatch, createToast: ({ variant, message }) => toasts.push(`${variant}: ${message}`),
    goBack: () => addresses.push('back'), navigate: (href) => addresses.push(href),
    reportError: () => {}, now: () => now, isCurrent,
  };
  const state = () => store.getState()['scan-session-manager'];
  return { store, deps, toasts, addresses, state };
}

describe('session loader: order of the scans', () => {
  it.each([
    { case: 'measurement times 30, 10, 20', scans: [[1, { measurement_time: 30 }], [2, { measurement_time: 10 }], [3, { measurement_time: 20 }]], order: [2, 3, 1] },
    { case: 'no measurement time: the upload time places it', scans: [[1, { measurement_time: 30, uploaded_at: 31 }], [2, { uploaded_at: 15 }], [3, { measurement_time: 20, uploaded_at: 40 }]], order: [2, 3, 1] },
    { case: 'equal times keep the answered order', scans: [[1, { measurement_time: 10 }], [2, { uploaded_at: 10 }], [3, { measurement_time: 5 }]], order: [3, 1, 2] },
  ] as const)('$case', ({ scans, order }) => {
    const built = scans.map(([n, times]) => scan(scanId(n), times));
    expect(orderSessionScans(built).map((s) => s.scan_id)).toEqual(order.map(scanId));
  });

  it('gives the same order for every order the server answers in', () => {
    // A mixed order (some by measurement time, some by upload time) must still be one order.
    const built = [scan(scanId(1), { measurement_time: 50, uploaded_at: 10 }), scan(scanId(2), { uploaded_at: 30 }), scan(scanId(3), { measurement_time: 20, uploaded_at: 60 })];
    const expected = [scanId(3), scanId(2), scanId(1)];
    for (const permutation of [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]]) {
      expect(orderSessionScans(permutation.map((i) => built[i]!)).map((s) => s.scan_id)).toEqual(expected);
    }
  });

  it('checks and freezes the pages that have come while a later one still travels, and opens the workspace with every page in order', async () => {
    const pageOf = (page: number, count = 25) => Array.from({ length: count }, (_, n) => scan(scanId(page * 25 + n), { measurement_time: page * 25 + n, uploaded_at: 100 }));
    let releaseLast!: () => void;
    const lastHeld = new Promise<void>((resolve) => (releaseLast = resolve));
    const answered: unknown[][] = [];
    const { trpc } = fakeServer({
      scanPage: async (page) => {
        if (page === 2) await lastHeld;
        const answer = page < 2 ? pageOf(page) : page === 2 ? pageOf(2, 10) : [];
        answered.push(answer);
        return answer;
      },
    });
    const { deps, state, addresses } = harness(trpc);
    const running = runSessionLoader(loaderQuery(), deps);
    await vi.waitFor(() => expect(answered.length).toBeGreaterThanOrEqual(2));
    const early = answered.slice(0, 2).flat() as { data: object }[];
    await vi.waitFor(() => expect(early.every((s) => Object.isFrozen(s.data))).toBe(true));
    expect(addresses).toEqual([]);
    releaseLast();
    await running;
    expect(state().uploaded_scan_refs.map((ref) => ref.scan_id)).toEqual(Array.from({ length: 60 }, (_, n) => scanId(n)));
    expect(addresses[0]).toMatch(/^\/scan_session\?/);
  });

  it('fills the store with the scans in order, their tags (repeats kept) and the notes, then opens the workspace', async () => {
    const { trpc, calls } = fakeServer({
      scans: [scan(scanId(1), { measurement_time: 30, uploaded_at: 31 }), scan(scanId(2), { measurement_time: 10, uploaded_at: 31 }), scan(scanId(3), { uploaded_at: 20 })],
      tags: [
        tagRef('Baseline', scanId(1), 1), tagRef('After treatment', scanId(2), 2), tagRef('Baseline', scanId(1), 3),
      ],
    });
    const { deps, state, addresses, toasts } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(state().uploaded_scan_refs).toEqual([
      { scan_id: scanId(2), scan_finish_time: 10, scan_index: 0, uploaded: true, tags: ['After treatment'] },
      { scan_id: scanId(3), scan_finish_time: 20, scan_index: 1, uploaded: true },
      { scan_id: scanId(1), scan_finish_time: 30, scan_index: 2, uploaded: true, tags: ['Baseline', 'Baseline'] },
    ]);
    expect(state().uploaded_scan_matrices).toHaveLength(3);
    expect(state()).toMatchObject({
      ...SESSION_A, patient_name: 'Ann Lee', patient_sex: 'female', session_notes: 'Patient was calm',
      assessment_details: ASSESSMENT, view_session_only: false, prepared_session_id: SESSION_A.session_id,
    });
    expect(calls[0]).toBe('get_scan_session');
    expect(toasts).toEqual([]);
    expect(addresses).toEqual([
      `/scan_session?session_id=${SESSION_A.session_id}&clinic_id=${SESSION_A.clinic_id}&patient_id=${SESSION_A.patient_id}&patient_name=Ann+Lee&patient_sex=female`,
    ]);
  });
});

describe('session loader: view-only', () => {
  it.each([
    { case: 'created just now', created_at: NOW, viewOnly: false },
    { case: 'created exactly 4.5 hours ago', created_at: NOW - LIMIT, viewOnly: false },
    { case: 'created 4.5 hours and 1 ms ago', created_at: NOW - LIMIT - 1, viewOnly: true },
    { case: 'created 5 hours in the future', created_at: NOW + 5 * 3_600_000, viewOnly: true },
  ])('a session $case opens view-only: $viewOnly', async ({ created_at, viewOnly }) => {
    const { trpc } = fakeServer({ session: async () => ({ ...SESSION_A, user_id: USER, created_at, assessment_id: ASSESSMENT.assessment_id }) });
    const { deps, state, toasts, addresses } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(state().view_session_only).toBe(viewOnly);
    expect(toasts).toEqual(viewOnly ? ['primary: Note: Scan session has expired; cannot add new scans to it'] : []);
    expect(addresses[0]).toMatch(/^\/scan_session\?/);
  });

  it('decides from the time the server holds, not from a start time edited in the address', async () => {
    const { trpc } = fakeServer({ session: async () => ({ ...SESSION_A, user_id: USER, created_at: NOW - 2 * LIMIT, assessment_id: ASSESSMENT.assessment_id }) });
    const { deps, state } = harness(trpc);
    await runSessionLoader(loaderQuery({ session_start_time: String(NOW) }), deps);
    expect(state().view_session_only).toBe(true);
  });
});

describe('session loader: failures and fallbacks', () => {
  it.each([
    { case: 'no session id', query: { session_id: '' } as Record<string, string>, toast: 'failure: Invalid session parameters' },
    { case: 'a start time beginning with a letter', query: { session_start_time: 'x1800' } as Record<string, string>, toast: 'failure: Invalid session start time' },
  ])('$case goes back with the failure and reads nothing', async ({ query, toast }) => {
    const { trpc, calls } = fakeServer();
    const { deps, toasts, addresses } = harness(trpc);
    await runSessionLoader(loaderQuery(query), deps);
    expect(toasts).toEqual([toast]);
    expect(addresses).toEqual(['back']);
    expect(calls).toEqual([]);
  });

  it('reads a start time of digits followed by letters as its digits', async () => {
    const { trpc } = fakeServer();
    const { deps, addresses } = harness(trpc);
    await runSessionLoader(loaderQuery({ session_start_time: `${NOW}abc` }), deps);
    expect(addresses[0]).toMatch(/^\/scan_session\?/);
  });

  it.each([
    { case: 'the session has no assessment', answers: { session: async () => ({ ...SESSION_A, user_id: USER, created_at: NOW }) }, toast: 'failure: Invalid session assessment ID' },
    { case: 'reading the session fails', answers: { session: async () => { throw new Error('Scan session not found'); } }, toast: 'failure: Scan session not found' },
    { case: 'one of the five reads fails', answers: { assessment: async () => { throw new Error('down'); } }, toast: 'failure: Error loading all data required to prepare scan session on client' },
    { case: 'the session is another patient\'s', answers: { session: async () => ({ ...SESSION_A, patient_id: SESSION_B.patient_id, user_id: USER, created_at: NOW, assessment_id: ASSESSMENT.assessment_id }) }, toast: 'failure: This scan session belongs to another patient or clinic' },
    { case: 'the session is another clinic\'s', answers: { session: async () => ({ ...SESSION_A, clinic_id: '6b1d3eb8-0d6e-4fc9-8a92-bd6a7f8192ff', user_id: USER, created_at: NOW, assessment_id: ASSESSMENT.assessment_id }) }, toast: 'failure: This scan session belongs to another patient or clinic' },
    { case: 'the session names no clinic', answers: { session: async () => ({ ...SESSION_A, clinic_id: undefined, user_id: USER, created_at: NOW, assessment_id: ASSESSMENT.assessment_id }) }, toast: 'failure: This scan session belongs to another patient or clinic' },
    {
      case: 'a later page of the scans fails',
      answers: { scanPage: async (page: number) => {
        if (page === 2) throw new Error('down');
        return Array.from({ length: 25 }, (_, n) => scan(scanId(page * 25 + n), { measurement_time: page * 25 + n }));
      } },
      toast: 'failure: Error loading all data required to prepare scan session on client',
    },
  ])('$case: goes back with the failure and the session is not marked prepared', async ({ answers, toast }) => {
    const { trpc } = fakeServer(answers as ServerAnswers);
    const { deps, toasts, addresses, state } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(toasts).toEqual([toast]);
    expect(addresses).toEqual(['back']);
    expect(state().session_id).toBe(SESSION_A.session_id);
    expect(state().prepared_session_id).toBeUndefined();
  });

  it('a failed second preparation of the prepared session leaves it unprepared, so the workspace does not open it', async () => {
    const { trpc } = fakeServer();
    const { deps, state, store } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(state().prepared_session_id).toBe(SESSION_A.session_id);
    const failing = fakeServer({ assessment: async () => { throw new Error('down'); } });
    const again = harness(failing.trpc);
    await runSessionLoader(loaderQuery(), { ...again.deps, dispatch: store.dispatch });
    expect(state().session_id).toBe(SESSION_A.session_id);
    expect(state().prepared_session_id).toBeUndefined();
  });

  it('without notes, a global profile or a valid sex: no notes, one active "New Tab", no sex stored or passed on', async () => {
    const { trpc } = fakeServer({ notes: null });
    const { deps, state, addresses } = harness(trpc);
    await runSessionLoader(loaderQuery({ patient_sex: 'other' }), deps);
    expect(state().session_notes).toBeUndefined();
    expect(state().patient_sex).toBeUndefined();
    expect(state().session_tab_profiles.map((tab) => tab.tab_name)).toEqual(['New Tab']);
    expect(state().active_session_tab_profile).toBe(state().session_tab_profiles[0]!.tab_id);
    expect(addresses[0]).not.toContain('patient_sex');
  });

  it('makes the first of three saved tabs active', async () => {
    const tab = (n: number) => ({ tab_name: `Tab ${n}`, tab_id: scanId(100 + n), layout: { tiles: [{ tile_id: scanId(200 + n), component_id: 'SELECT_COMPONENT', component_options: {} }], mosaic_layout: scanId(200 + n) } });
    const profile = { profile_id: scanId(300), profile_name: 'Default Profile', tabs: [tab(1), tab(2), tab(3)], ownership: { global: true }, created_at: 1, updated_at: 2 };
    const { trpc } = fakeServer({ profile: async () => profile });
    const { deps, state } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(state().session_tab_profiles).toHaveLength(3);
    expect(state().active_session_tab_profile).toBe(scanId(101));
  });
});

describe('session loader: records stored before the rules', () => {
  const good = (n: number) => scan(scanId(n), { measurement_time: 10 * n, uploaded_at: 10 * n });
  const nullSample = () => {
    const bad = good(2);
    (bad.data.matrix[0]![0]![0] as { sample_value: unknown }).sample_value = null;
    return bad;
  };
  const tag = (tag_name: string, n: number) => tagRef(tag_name, scanId(1), n);
  const session = (created_at: number) => async () => ({ ...SESSION_A, user_id: USER, created_at, assessment_id: ASSESSMENT.assessment_id });

  it.each([
    {
      case: 'an assessment titled "X"',
      answers: { assessment: async () => ({ ...ASSESSMENT, title: 'X' }) },
      toasts: ["primary: The session's assessment could not be shown. Its stored record does not meet the rules for assessment records. Its scans are shown without it."],
      scans: [1], tags: [], viewOnly: false, assessment: undefined,
    },
    {
      case: 'a session from before 1970',
      answers: { session: session(-86_400_000) },
      toasts: [
        'primary: Note: Scan session has expired; cannot add new scans to it',
        "primary: Note: This session's stored record does not meet the rules for scan session records; it opens view-only",
      ],
      scans: [1], tags: [], viewOnly: true, assessment: ASSESSMENT,
    },
    {
      case: 'a session of today that breaks another rule',
      answers: { session: async () => ({ ...(await session(NOW)()), user_id: 'not a uuid' }) },
      toasts: ["primary: Note: This session's stored record does not meet the rules for scan session records; it opens view-only"],
      scans: [1], tags: [], viewOnly: true, assessment: ASSESSMENT,
    },
    {
      case: 'a scan with a null sample and one with no time at all',
      answers: { scans: [good(1), nullSample(), scan(scanId(9), {}), good(3)] },
      toasts: ["primary: 2 scans could not be shown. Their stored records do not meet the rules for scan records. The session's other scans are shown."],
      scans: [1, 3], tags: [], viewOnly: false, assessment: ASSESSMENT,
    },
    {
      case: 'a tag named "Rest!"',
      answers: { tags: [tag('Rest!', 1), tag('Resting', 2)] },
      toasts: ["primary: 1 tag could not be shown. Its stored record does not meet the rules for scan tag records. The session's other tags are shown."],
      scans: [1], tags: ['Resting'], viewOnly: false, assessment: ASSESSMENT,
    },
  ])('$case: the session opens with what can be shown and a notice', async ({ answers, toasts: expected, scans, tags, viewOnly, assessment }) => {
    const { trpc } = fakeServer({ scans: [good(1)], ...answers } as ServerAnswers);
    const { deps, toasts, addresses, state } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(toasts).toEqual(expected);
    expect(addresses[0]).toMatch(/^\/scan_session\?/);
    expect(state().prepared_session_id).toBe(SESSION_A.session_id);
    expect(state().uploaded_scan_refs.map((ref) => ref.scan_id)).toEqual(scans.map(scanId));
    expect(state().uploaded_scan_refs[0]!.tags).toEqual(tags.length > 0 ? tags : undefined);
    expect(state().view_session_only).toBe(viewOnly);
    expect(state().assessment_details).toEqual(assessment);
  });
});

describe('session loader: an overtaken run', () => {
  it('writes nothing and opens nothing once a newer run has started', async () => {
    let answerSlowSession!: () => void;
    const slow = fakeServer({
      session: () => new Promise((resolve) => { answerSlowSession = () => resolve({ ...SESSION_A, user_id: USER, created_at: NOW, assessment_id: ASSESSMENT.assessment_id }); }),
      scans: [scan(scanId(1), { measurement_time: 1 })],
      notes: 'from A',
    });
    const fast = fakeServer({ notes: 'from B' }, SESSION_B);
    let latest = 1;
    const { store, toasts, addresses, deps } = harness(slow.trpc);
    const runA = runSessionLoader(loaderQuery(), { ...deps, isCurrent: () => latest === 1 });
    latest = 2;
    await runSessionLoader(loaderQuery({}, SESSION_B), { ...deps, trpc: fast.trpc, isCurrent: () => latest === 2 });
    answerSlowSession();
    await runA;
    const state = store.getState()['scan-session-manager'];
    expect(state).toMatchObject({ session_id: SESSION_B.session_id, prepared_session_id: SESSION_B.session_id, session_notes: 'from B' });
    expect(state.uploaded_scan_refs).toEqual([]);
    expect(slow.calls).toEqual(['get_scan_session']);
    expect(addresses).toHaveLength(1);
    expect(addresses[0]).toContain(SESSION_B.session_id);
    expect(toasts).toEqual([]);
  });
});

describe('session loader: a saved layout past its bounds', () => {
  it.each([
    ['nests 100 splits deep', 100, 1],
    ['nests 5,000 splits deep', 5_000, 1],
    ['holds 33 tiles', 32, 33],
  ])('falls back to one "New Tab" when a saved tab %s', async (_, splits, tiles) => {
    let layout: unknown = scanId(400);
    for (let k = 1; k <= splits; k++) layout = { direction: 'row', splitPercentage: 50, first: layout, second: scanId(400 + Math.min(k, tiles - 1)) };
    const tab = {
      tab_name: 'Saved',
      tab_id: scanId(399),
      layout: { tiles: Array.from({ length: tiles }, (_, k) => ({ tile_id: scanId(400 + k), component_id: 'SELECT_COMPONENT', component_options: {} })), mosaic_layout: layout },
    };
    const profile = { profile_id: scanId(398), profile_name: 'Default Profile', tabs: [tab], ownership: { global: true }, created_at: 1, updated_at: 2 };
    const { trpc } = fakeServer({ profile: async () => profile });
    const { deps, state } = harness(trpc);
    await runSessionLoader(loaderQuery(), deps);
    expect(state().session_tab_profiles.map((saved) => saved.tab_name)).toEqual(['New Tab']);
  });
});
