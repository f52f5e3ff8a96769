import type { OwnershipDefinition, ZonesGroupDefinition } from '@quorvane/common';

export const clinicSettingsViews = ['General', 'Users', 'Assessments', 'Zones'] as const;
export type ClinicSettingsView = (typeof clinicSettingsViews)[number];

export interface SettingsViewComponentProps {
  clinic_id: string;
}

/** The view the address names; none names "General". */
export function selectedSettingsView(query: URLSearchParams): string {
  return query.get('settings_view') ?? 'General';
}

export function isClinicSettingsView(view: string): view is ClinicSettingsView {
  return (clinicSettingsViews as readonly string[]).includes(view);
}

/** The same address with another view; every other query value stays. */
export function withSettingsView(query: URLSearchParams, view: ClinicSettingsView): string {
  const next = new URLSearchParams(query);
  next.set('settings_view', view);
  return `/clinic_settings?${next.toString()}`;
}

export interface ClinicZonesTableData {
  zones_group_id: string;
  zones_group_name: string;
  num_zones: number;
  ownership: 'Global' | 'This clinic';
}

/** Every group but those holding a built-in zone ("Mean", "Standard Deviation"), in the list's order. */
export function toClinicZonesTableData(groups: readonly ZonesGroupDefinition[]): ClinicZonesTableData[] {
  return groups
    .filter((group) => !group.zone_definitions.some((zone) => zone.hardcoded === true))
    .map((group) => ({
      zones_group_id: group.zones_group_id,
      zones_group_name: group.zones_group_name,
      num_zones: group.zone_definitions.length,
      ownership: 'global' in group.ownership ? 'Global' : 'This clinic',
    }));
}

export function getEditClinicZoneHref({ zones_group_id, ownership }: { zones_group_id: string; ownership: OwnershipDefinition }): string {
  if ('global' in ownership && ownership.global === true) {
    return `/zones_editor?${new URLSearchParams({ global: 'true', zones_group_id }).toString()}`;
  }
  if ('clinic_id' in ownership && typeof ownership.clinic_id === 'string') {
    return `/zones_editor?${new URLSearchParams({ clinic_id: ownership.clinic_id, zones_group_id }).toString()}`;
  }
  throw new Error("Received invalid 'ownership' prop to generate zones_editor href");
}
