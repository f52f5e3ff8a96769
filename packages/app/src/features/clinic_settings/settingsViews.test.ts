import { HARDCODED_ZONES_GROUPS, type ZonesGroupDefinition } from '@quorvane/common';
import { describe, expect, it } from 'vitest';
import { getEditClinicZoneHref, selectedSettingsView, toClinicZonesTableData, withSettingsView } from './settingsViews';

const CLINIC = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';
const GROUP = '6b000000-0000-4000-8000-000000000001';

const group = (zones_group_id: string, zones_group_name: string, ownership: ZonesGroupDefinition['ownership'], zones: number): ZonesGroupDefinition => ({
  zones_group_id,
  zones_group_name,
  ownership,
  created_at: 1,
  updated_at: 1,
  zone_definitions: Array.from({ length: zones }, (_, n) => ({
    zone_id: `6b000000-0000-4000-8000-0000000000${n}0`,
    zone_name: `Z${n}`,
    color: '#000',
    zone_equation: { type: 'scalar', id: `6b000000-0000-4000-8000-0000000000${n}1`, value: n },
  })),
});

describe('clinic settings address', () => {
  it.each([
    { query: `clinic_id=${CLINIC}`, view: 'General' },
    { query: `clinic_id=${CLINIC}&settings_view=Zones`, view: 'Zones' },
    { query: `clinic_id=${CLINIC}&settings_view=Billing`, view: 'Billing' },
  ])('reads the view of $query', ({ query, view }) => {
    expect(selectedSettingsView(new URLSearchParams(query))).toBe(view);
  });

  it('changes only the view, keeping every other value', () => {
    expect(withSettingsView(new URLSearchParams(`clinic_id=${CLINIC}&settings_view=Users&x=1`), 'Zones')).toBe(
      `/clinic_settings?clinic_id=${CLINIC}&settings_view=Zones&x=1`,
    );
  });
});

describe('clinic zones table', () => {
  it('lists every group but the built-in ones, in order, with its zone count and owner', () => {
    const rows = toClinicZonesTableData([
      ...HARDCODED_ZONES_GROUPS,
      group(GROUP, 'Gut', { clinic_id: CLINIC }, 2),
      group('6b000000-0000-4000-8000-000000000002', 'Everyone', { global: true }, 1),
    ]);
    expect(rows).toEqual([
      { zones_group_id: GROUP, zones_group_name: 'Gut', num_zones: 2, ownership: 'This clinic' },
      { zones_group_id: '6b000000-0000-4000-8000-000000000002', zones_group_name: 'Everyone', num_zones: 1, ownership: 'Global' },
    ]);
  });

  it.each([
    { ownership: { global: true }, href: `/zones_editor?global=true&zones_group_id=${GROUP}` },
    { ownership: { clinic_id: CLINIC }, href: `/zones_editor?clinic_id=${CLINIC}&zones_group_id=${GROUP}` },
    { ownership: { clinic_id: 'a&global=true' }, href: `/zones_editor?clinic_id=a%26global%3Dtrue&zones_group_id=${GROUP}` },
  ])('links a row owned by $ownership to the editor', ({ ownership, href }) => {
    expect(getEditClinicZoneHref({ zones_group_id: GROUP, ownership: ownership as ZonesGroupDefinition['ownership'] })).toBe(href);
  });

  it('refuses an ownership of neither kind', () => {
    expect(() => getEditClinicZoneHref({ zones_group_id: GROUP, ownership: {} as ZonesGroupDefinition['ownership'] })).toThrow(
      "Received invalid 'ownership' prop to generate zones_editor href",
    );
  });
});
