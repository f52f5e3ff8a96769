import type { OwnershipDefinition, ZonesGroupDefinition } from '@quorvane/common';

export interface ZonesEditorAddress {
  clinic_id: string | null;
  global: boolean;
  zones_group_id: string | null;
}

export function readZonesEditorAddress(query: URLSearchParams): ZonesEditorAddress {
  return { clinic_id: query.get('clinic_id'), global: query.get('global') === 'true', zones_group_id: query.get('zones_group_id') };
}

/** The owner of a new group: global wins over a clinic when the address names both. */
export function addressOwnership(address: ZonesEditorAddress): OwnershipDefinition | undefined {
  if (address.global) return { global: true };
  if (address.clinic_id !== null) return { clinic_id: address.clinic_id };
  return undefined;
}

/**
 * A stored group keeps the owner it was loaded with: the address only says
 * where the editor was opened from, and must never move a group to another
 * clinic or make a global group a clinic's (or the reverse) on saving.
 */
export function editedGroupOwnership(address: ZonesEditorAddress, loaded: ZonesGroupDefinition | undefined): OwnershipDefinition | undefined {
  return loaded?.ownership ?? addressOwnership(address);
}

export function zonesEditorBackHref(address: ZonesEditorAddress): string {
  if (address.clinic_id === null) return '/account';
  return `/clinic_settings?${new URLSearchParams({ clinic_id: address.clinic_id, settings_view: 'Zones' }).toString()}`;
}
