import type { Assessment } from '@quorvane/common';
import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SWRConfig } from 'swr';
import { describe, expect, it, vi } from 'vitest';
import { ToastsContext } from '../../contexts/toasts';
import { SessionProvider, signedInAs } from '../auth/testing';
import { PreviewAssessmentInfo } from '../preview_assessment_info';
import { CreateAssessmentForm } from './CreateAssessmentForm';
import { CreateClinicAssessmentDialog } from './CreateClinicAssessmentDialog';

const CLINIC = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';

function renderWith(ui: React.ReactNode, create: (input: unknown) => Promise<unknown> = async () => ({})) {
  const mutate = vi.fn(create);
  const createToast = vi.fn();
  const trpc = {
    initialized: true,
    setAuth: vi.fn(),
    acquireAccessToken: vi.fn(),
    getClient: () => ({ assessments: { create: { mutate } } }),
  } as unknown as Quorvane_tRPC_Context;
  const cache = new Map();
  render(
    <SWRConfig value={{ provider: () => cache }}>
      <SessionProvider session={signedInAs('auth0|fixture-clinician', [])}>
        <TRPC_Context.Provider value={trpc}>
          <ToastsContext.Provider value={{ createToast }}>{ui}</ToastsContext.Provider>
        </TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>,
  );
  const toasts = () => createToast.mock.calls.map(([options]) => `${options.variant}: ${options.message}`);
  return { mutate, toasts };
}

const type = (label: string, text: string) => {
  const field = screen.getByLabelText(label);
  fireEvent.change(field, { target: { value: text } });
  fireEvent.blur(field);
};

async function pickColour(tagNumber: number, preset: string) {
  fireEvent.click(within(tagBox(tagNumber)).getByRole('button', { name: 'Select a color' }));
  const picker = await screen.findByRole('dialog', { name: 'Select a color' });
  fireEvent.click(within(picker).getByRole('button', { name: preset }));
  fireEvent.click(within(picker).getByRole('button', { name: 'Close' }));
}

const tagBox = (tagNumber: number) => screen.getByLabelText(`Tag #${tagNumber} Name`).closest('[data-tag-uuid]') as HTMLElement;
const tagsAlert = () => within(screen.getByRole('group', { name: 'Assessment Tags' }).parentElement!).queryByRole('alert');

function fillValidAssessment() {
  type('Assessment Title', 'Gluten Sensitivity');
  type('Assessment Objective', 'Assess sensitivity to gluten');
}

describe('assessment form', () => {
  it.each([
    { title: 'x'.repeat(64), message: null },
    { title: 'x'.repeat(65), message: 'Assessment title must be less than 64 characters' },
    { title: "Patient's check.", message: 'Assessment title must only contain alphanumeric characters, spaces, underscores, and hyphens' },
  ])('checks the title $title as it is typed', async ({ title, message }) => {
    renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    type('Assessment Title', title);
    if (message === null) {
      await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    } else {
      expect((await screen.findByRole('alert')).textContent).toContain(message);
    }
  });

  it('starts a tag at the colour its swatch shows, which passes: a tag left red is sent red', async () => {
    const { mutate, toasts } = renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
    type('Tag #1 Name', 'Basal State');
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(mutate).toHaveBeenCalledTimes(1));
    expect((mutate.mock.calls[0]![0] as { tags: unknown }).tags).toEqual([{ name: 'Basal State', description: '', color: '#ff0000' }]);
    expect(toasts()).not.toContain('failure: Form has errors');
  });

  it('names the tag in each of its failures, once each', async () => {
    const { mutate, toasts } = renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
    type('Tag #1 Name', 'Basal State');
    type('Tag #2 Name', 'Fed.');
    type('Tag #2 Description', 'x'.repeat(129));
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(toasts()).toContain('failure: Form has errors'));
    const text = tagsAlert()?.textContent ?? '';
    const nameFailure = 'Tag #2 (Fed.) Name: Tag name must only contain alphanumeric characters, spaces, underscores, and hyphens';
    expect(text).toContain(nameFailure);
    expect(text).toContain('Tag #2 (Fed.) Description: Tag description must be less than 128 characters');
    expect(text.split(nameFailure)).toHaveLength(2);
    expect(text).not.toContain('Tag #1');
    // The tag's own controls show nothing: the list as a whole carries its failures.
    expect(within(tagBox(2)).queryByRole('alert')).toBeNull();
    expect(mutate).not.toHaveBeenCalled();
  });

  it('takes a colour typed as its hex code, as the hint asks', async () => {
    const { mutate } = renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
    type('Tag #1 Name', 'Basal State');
    expect(within(tagBox(1)).getByText('Enter a 6-character hex color code (starting with #) to use when displaying this tag.')).toBeTruthy();
    fireEvent.click(within(tagBox(1)).getByRole('button', { name: 'Select a color' }));
    const picker = await screen.findByRole('dialog', { name: 'Select a color' });
    fireEvent.change(within(picker).getByLabelText('Hex color code'), { target: { value: '#1a2B3c' } });
    fireEvent.click(within(picker).getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(mutate).toHaveBeenCalledTimes(1));
    expect((mutate.mock.calls[0]![0] as { tags: { color: string }[] }).tags[0]!.color).toBe('#1a2b3c');
  });

  it.each([
    { names: ['Baseline', 'Baseline'], says: 'Tags #1 and #2 are both named "Baseline"; each tag needs a name of its own' },
    { names: ['Rest', 'Rest', 'Rest'], says: 'Tags #1, #2 and #3 are all named "Rest"; each tag needs a name of its own' },
  ])('refuses tags of one name ($names), saying which', async ({ names, says }) => {
    const { mutate } = renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    fillValidAssessment();
    for (const [index, name] of names.entries()) {
      fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
      type(`Tag #${index + 1} Name`, name);
      await pickColour(index + 1, '#00bf00');
    }
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(tagsAlert()?.textContent).toContain(says));
    expect(tagsAlert()?.textContent).not.toContain('Invalid input');
    expect(mutate).not.toHaveBeenCalled();
  });

  it('deleting the second of three tags keeps the first and the third with what was typed', async () => {
    renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    const clear = screen.getByRole('button', { name: 'Clear Tags' }) as HTMLButtonElement;
    expect(clear.disabled).toBe(true);
    for (const [n, name] of [[1, 'Basal State'], [2, 'Gluten Fed'], [3, 'Recovery']] as const) {
      fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
      type(`Tag #${n} Name`, name);
    }
    expect(clear.disabled).toBe(false);
    fireEvent.click(within(tagBox(2)).getByRole('button', { name: 'Delete This Tag' }));
    await waitFor(() => expect(screen.queryByLabelText('Tag #3 Name')).toBeNull());
    expect((screen.getByLabelText('Tag #1 Name') as HTMLInputElement).value).toBe('Basal State');
    expect((screen.getByLabelText('Tag #2 Name') as HTMLInputElement).value).toBe('Recovery');
    fireEvent.click(clear);
    await waitFor(() => expect(screen.queryByLabelText('Tag #1 Name')).toBeNull());
    expect(clear.disabled).toBe(true);
  });

  it('sends the validated assessment with the creation scope, an empty description and no tags as an empty list', async () => {
    const onSuccessfulSubmit = vi.fn();
    const { mutate, toasts } = renderWith(
      <CreateAssessmentForm ownership={{ global: true }} onSuccessfulSubmit={onSuccessfulSubmit} />,
    );
    expect(screen.getByText('Create a new assessment')).toBeTruthy();
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(onSuccessfulSubmit).toHaveBeenCalledOnce());
    expect(mutate).toHaveBeenCalledWith(
      { title: 'Gluten Sensitivity', objective: 'Assess sensitivity to gluten', description: '', ownership: { global: true }, tags: [] },
      { context: { requiredScopes: ['create:assessments'] } },
    );
    expect(toasts()).toEqual(['success: Assessment created successfully']);
  });

  it('sends a picked tag colour in six-digit form', async () => {
    const { mutate } = renderWith(<CreateAssessmentForm ownership={{ clinic_id: CLINIC }} />);
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Add Tag' }));
    type('Tag #1 Name', 'Basal State');
    type('Tag #1 Description', 'Before the meal');
    await pickColour(1, '#f36e23');
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(mutate).toHaveBeenCalledOnce());
    expect((mutate.mock.calls[0]![0] as { tags: unknown }).tags).toEqual([
      { name: 'Basal State', description: 'Before the meal', color: '#f36e23' },
    ]);
  });
});

describe('clinic assessment dialog', () => {
  it('stays open with what was typed when the server refuses the assessment', async () => {
    const { mutate, toasts } = renderWith(<CreateClinicAssessmentDialog clinic_id={CLINIC} />, async () => {
      throw new Error('You are not a member of clinic');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Create assessment for clinic' }));
    const dialog = await screen.findByRole('dialog', { name: 'Create assessment for clinic' });
    expect(within(dialog).queryByText('Create a new assessment')).toBeNull();
    fillValidAssessment();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(toasts()).toEqual(['failure: Error creating assessment']));
    expect(mutate.mock.calls[0]![0]).toMatchObject({ ownership: { clinic_id: CLINIC } });
    expect(screen.getByRole('dialog', { name: 'Create assessment for clinic' })).toBeTruthy();
    expect((screen.getByLabelText('Assessment Title') as HTMLInputElement).value).toBe('Gluten Sensitivity');
    await waitFor(() => expect((screen.getByRole('button', { name: 'Create Assessment' }) as HTMLButtonElement).disabled).toBe(false));
  });

  it('closes after a create and opens again with empty fields', async () => {
    renderWith(<CreateClinicAssessmentDialog clinic_id={CLINIC} />);
    fireEvent.click(screen.getByRole('button', { name: 'Create assessment for clinic' }));
    await screen.findByRole('dialog');
    fillValidAssessment();
    fireEvent.click(screen.getByRole('button', { name: 'Create Assessment' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create assessment for clinic' })));
    expect((screen.getByLabelText('Assessment Title') as HTMLInputElement).value).toBe('');
  });
});

describe('assessment summary', () => {
  const assessment: Assessment = {
    assessment_id: '8d0f6c1e-1b2a-4c3d-9e4f-5a6b7c8d9e0f',
    title: 'Gluten Sensitivity',
    objective: 'Assess sensitivity to gluten',
    description: 'Basal, fed, basal',
    ownership: { global: true },
  };

  it.each([
    {
      case: 'a global assessment without tags',
      value: assessment,
      text: 'Assessment Title: Gluten SensitivityAssessment Objective: Assess sensitivity to glutenAssessment Description: Basal, fed, basalAssessment Source: Publicly available to all quorvane users 🌎',
    },
    {
      case: "a clinic's assessment with tags",
      value: { ...assessment, ownership: { clinic_id: CLINIC }, tags: [{ name: 'Basal State', description: 'Before' }, { name: 'Fed' }] },
      text: 'Assessment Title: Gluten SensitivityAssessment Objective: Assess sensitivity to glutenAssessment Description: Basal, fed, basalTags:Tag: Basal State - BeforeTag: Fed - Assessment Source: From your clinic 🩺',
    },
  ])('summarises $case', ({ value, text }) => {
    render(<PreviewAssessmentInfo assessment={value} />);
    expect(screen.getByTestId('assessment-summary').textContent).toBe(text);
  });
});
