import type { ZonesGroupDefinition } from '@quorvane/common';
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../../contexts/toasts';
import { ZonesEditor } from './ZonesEditor';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const GROUP: ZonesGroupDefinition = {
  ownership: { clinic_id: id(1) },
  zones_group_id: id(2),
  zones_group_name: 'Knees',
  zone_definitions: [
    { zone_name: 'Left', color: '#111630', zone_id: id(3), zone_equation: { type: 'pair_mean', id: id(4), front_index: 0, back_index: 0 } },
  ],
  created_at: 1_700_000_000_000,
  updated_at: 1_700_000_000_000,
};

afterEach(() => vi.restoreAllMocks());

describe('saving a zones group', () => {
  it('is refused while a name field shows an error, so the name stored is the name shown', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onSave = vi.fn(async (_group: ZonesGroupDefinition) => {});
    render(
      <ToastsProvider>
        <ZonesEditor ownership={GROUP.ownership} existing_zones_group_data={GROUP} onSave={onSave} />
      </ToastsProvider>,
    );
    const save = () => screen.getByRole('button', { name: /Save/ }) as HTMLButtonElement;
    const zoneName = screen.getByRole('textbox', { name: 'Zone 1 name' });

    fireEvent.change(zoneName, { target: { value: 'Knee' } });
    fireEvent.change(zoneName, { target: { value: 'Knee.' } });
    expect(screen.getByRole('alert').textContent).toBe('Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name');
    expect(save().disabled).toBe(true);
    fireEvent.click(save());
    expect(onSave).not.toHaveBeenCalled();

    fireEvent.change(zoneName, { target: { value: 'Knee' } });
    expect(save().disabled).toBe(false);
    fireEvent.click(save());
    await vi.waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    expect(onSave.mock.calls[0][0].zone_definitions[0].zone_name).toBe('Knee');
  });
});

describe('a group stored before the name rule', () => {
  it('opens with its stored names marked, and is saved only once they are mended', async () => {
    const stored = { ...GROUP, zones_group_name: 'Knees!', zone_definitions: [{ ...GROUP.zone_definitions[0]!, zone_name: 'Knee.' }] };
    const onSave = vi.fn(async (_group: ZonesGroupDefinition) => {});
    render(
      <ToastsProvider>
        <ZonesEditor ownership={GROUP.ownership} existing_zones_group_data={stored} onSave={onSave} />
      </ToastsProvider>,
    );
    const save = () => screen.getByRole('button', { name: /Save/ }) as HTMLButtonElement;
    expect((screen.getByRole('textbox', { name: 'Zone 1 name' }) as HTMLInputElement).value).toBe('Knee.');
    expect(screen.getAllByRole('alert').map((alert) => alert.textContent)).toEqual([
      'Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name',
      'Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name',
    ]);
    expect(screen.getByText('Correct the names marked in red to save')).toBeTruthy();
    expect(save().disabled).toBe(true);

    fireEvent.change(screen.getByRole('textbox', { name: 'Zone 1 name' }), { target: { value: 'Knee' } });
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Zones Group Name'), { target: { value: 'Knees' } });
    expect(save().disabled).toBe(false);
    fireEvent.click(save());
    await vi.waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    expect(onSave.mock.calls[0][0]).toMatchObject({ zones_group_name: 'Knees', zone_definitions: [{ zone_name: 'Knee' }] });
  });

  it.each([
    ['a group that meets the rules', GROUP, true],
    ['a zone named "Knee."', { ...GROUP, zone_definitions: [{ ...GROUP.zone_definitions[0]!, zone_name: 'Knee.' }] }, true],
    ['a group name of 200 characters', { ...GROUP, zones_group_name: 'k'.repeat(200) }, true],
    ['a zone without a colour', { ...GROUP, zone_definitions: [{ ...GROUP.zone_definitions[0]!, zone_name: 'Knee.', color: null }] }, false],
    ['a zone name that is no text', { ...GROUP, zone_definitions: [{ ...GROUP.zone_definitions[0]!, zone_name: 7 }] }, false],
    ['no group at all', null, false],
  ])('whether the editor opens %s', async (_what, answer, opens) => {
    const { openableGroup } = await import('./ZonesEditorScreen');
    expect(openableGroup(answer) !== undefined).toBe(opens);
  });
});
