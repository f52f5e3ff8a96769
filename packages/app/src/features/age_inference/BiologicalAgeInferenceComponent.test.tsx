import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { Provider } from 'react-redux';
import { SWRConfig } from 'swr';
import { describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../../contexts/toasts';
import { makeStore } from '../../store/makeStore';
import { BiologicalAgeInferenceClientContext, type BiologicalAgeInferenceClient } from '../inference';
import { scanSessionActions as A } from '../scan_session';
import { makeSerializedMatrix } from '../scan_session/testing/fixtures';
import { BiologicalAgeInferenceComponent } from './BiologicalAgeInferenceComponent';
import { modelFromOptionValue } from './SelectAgeInferenceModelInput';

// The menus take a while to draw when the whole suite runs side by side.
configure({ asyncUtilTimeout: 5000 });

const MODELS = [
  { model_name: 'bioelectric-age', model_version: '1.2.0' },
  { model_name: 'bioelectric-age-lite', model_version: '0.9.1', description: 'Quick' },
];

function fakeClient(overrides: Partial<BiologicalAgeInferenceClient> = {}) {
  return {
    listInferenceModels: vi.fn(async () => MODELS),
    inferBiologicalAge: vi.fn(async () => ({ biological_age: 42.5 })),
    ...overrides,
  } as unknown as BiologicalAgeInferenceClient & {
    listInferenceModels: ReturnType<typeof vi.fn>;
    inferBiologicalAge: ReturnType<typeof vi.fn>;
  };
}

const ref = (index: number) => ({
  scan_id: `00000000-0000-4000-8000-00000000000${index}`,
  scan_index: index,
  scan_finish_time: Date.UTC(2026, 11, 17, 9, 14, 2) + index * 60_000,
  uploaded: true,
});

function renderComponent(client: BiologicalAgeInferenceClient | null, scans = 2) {
  const store = makeStore();
  const matrices = Array.from({ length: scans }, (_, i) => makeSerializedMatrix({ value: 1000 + i }));
  store.dispatch(A.setScans({ scan_refs: matrices.map((_, i) => ref(i)), scan_matrices: matrices }));
  const wrap = (children: ReactNode) => (
    <SWRConfig value={{ provider: () => new Map(), dedupingInterval: 0 }}>
      <ToastsProvider>
        <BiologicalAgeInferenceClientContext.Provider value={{ current: client }}>
          <Provider store={store}>{children}</Provider>
        </BiologicalAgeInferenceClientContext.Provider>
      </ToastsProvider>
    </SWRConfig>
  );
  const view = render(wrap(<BiologicalAgeInferenceComponent />));
  return { store, matrices, view };
}

/** Lets a menu that just closed hand the focus back before the next one opens (it would close that one). */
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 50)));

async function choose(fieldLabel: string, option: string) {
  await settle();
  const field = await screen.findByRole('button', { name: new RegExp(fieldLabel) });
  fireEvent.keyDown(field, { key: 'Enter' });
  fireEvent.click(await screen.findByRole('menuitemcheckbox', { name: option }));
}

const runButton = () => screen.getByRole('button', { name: 'Run Inference' });

describe('biological age inference in the session', () => {
  it('lists the session scans in upload order and sends the chosen one with the chosen model', async () => {
    const client = fakeClient();
    const { matrices } = renderComponent(client);
    await choose('Select Age Inference Model:', 'bioelectric-age-lite (0.9.1)');
    expect(runButton().hasAttribute('disabled')).toBe(true);
    await settle();
    const field = screen.getByRole('button', { name: /Select Quorvane Scan from this session:/ });
    fireEvent.keyDown(field, { key: 'Enter' });
    const menu = await screen.findByRole('menu');
    expect(within(menu).getByText('Select Scan')).toBeTruthy();
    expect(within(menu).getAllByRole('menuitemcheckbox').map((item) => item.textContent)).toEqual([
      `(#1) Scan taken at ${new Date(ref(0).scan_finish_time).toLocaleString()}`,
      `(#2) Scan taken at ${new Date(ref(1).scan_finish_time).toLocaleString()}`,
    ]);
    fireEvent.click(await screen.findByRole('menuitemcheckbox', { name: `(#2) Scan taken at ${new Date(ref(1).scan_finish_time).toLocaleString()}` }));
    await waitFor(() => expect(runButton().hasAttribute('disabled')).toBe(false));
    fireEvent.click(runButton());
    await screen.findByText('Inferred Biological Age: 42.50 years');
    expect(client.inferBiologicalAge).toHaveBeenCalledTimes(1);
    expect(client.inferBiologicalAge).toHaveBeenCalledWith({
      model_name: 'bioelectric-age-lite',
      model_version: '0.9.1',
      scan: matrices[1],
    });
    await screen.findByText('Age inference ran successfully!');
  });

  it('keeps the chosen scan when more scans arrive', async () => {
    const { store } = renderComponent(fakeClient());
    await choose('Select Age Inference Model:', 'bioelectric-age (1.2.0)');
    await choose('Select Quorvane Scan from this session:', `(#1) Scan taken at ${new Date(ref(0).scan_finish_time).toLocaleString()}`);
    const more = [0, 1, 2].map((i) => makeSerializedMatrix({ value: 2000 + i }));
    act(() => {
      store.dispatch(A.setScans({ scan_refs: [0, 1, 2].map(ref), scan_matrices: more }));
    });
    expect(runButton().hasAttribute('disabled')).toBe(false);
    expect(screen.getByRole('button', { name: /Select Quorvane Scan from this session:/ }).textContent).toContain('(#1)');
  });

  it('asks for a scan when the session has none', async () => {
    renderComponent(fakeClient(), 0);
    await screen.findByText('Please take a scan in order to infer an age.');
    await choose('Select Age Inference Model:', 'bioelectric-age (1.2.0)');
    expect(runButton().hasAttribute('disabled')).toBe(true);
  });

  it('shows a failed run in one toast and lets the user run again', async () => {
    const client = fakeClient({
      inferBiologicalAge: vi.fn().mockRejectedValueOnce(new Error('Failed to run age inference: 503 Busy')).mockResolvedValue({ biological_age: 30 }),
    } as never);
    renderComponent(client);
    await choose('Select Age Inference Model:', 'bioelectric-age (1.2.0)');
    await choose('Select Quorvane Scan from this session:', `(#2) Scan taken at ${new Date(ref(1).scan_finish_time).toLocaleString()}`);
    fireEvent.click(runButton());
    await screen.findByText('Failed to run inference: Failed to run age inference: 503 Busy');
    await waitFor(() => expect(runButton().hasAttribute('disabled')).toBe(false));
    fireEvent.click(runButton());
    await screen.findByText('Inferred Biological Age: 30.00 years');
  });
});

describe('model picker', () => {
  it.each([
    ['a failed load', fakeClient({ listInferenceModels: vi.fn(async () => Promise.reject(new Error('Failed to fetch inference models: 401 Unauthorized'))) } as never), 'Error loading inference models: Failed to fetch inference models: 401 Unauthorized'],
    ['a failure without a message', fakeClient({ listInferenceModels: vi.fn(async () => Promise.reject({})) } as never), 'Error loading inference models: Unknown error'],
    ['an empty list', fakeClient({ listInferenceModels: vi.fn(async () => []) } as never), 'No age inference models available.'],
    ['no client', null, 'Error loading inference models: BiologicalAgeInferenceClient is not available in context!'],
  ])('shows %s', async (_, client, text) => {
    renderComponent(client);
    await screen.findByText(text);
  });

  it.each([
    ['bioelectric-age|1.2.0', { model_name: 'bioelectric-age', model_version: '1.2.0' }],
    [' age|2 ', { model_name: 'age', model_version: '2' }],
  ])('reads the option %j as its model', (value, model) => {
    expect(modelFromOptionValue(value)).toEqual(model);
  });

  it.each([['a|b|c'], ['a|'], ['|b'], ['ab']])('refuses the option %j', (value) => {
    expect(() => modelFromOptionValue(value)).toThrow(new Error('Expected 2 parts to model ID!'));
  });
});
