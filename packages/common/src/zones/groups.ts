import { HARDCODED_ZONE_NAMES, type ZonesGroupDefinition } from './schema';

export const MEAN_ZONES_GROUP_ID = '53fdc777-2236-4808-a755-97d8843cac90';
export const STD_DEV_ZONES_GROUP_ID = '738d20f2-9b6f-4c12-821a-1e33ec20aa5d';

const loadedAt = Date.now();

/**
 * The two built-in groups. They carry `hardcoded` on the group as well as on
 * their zones, so they pass the group schema the editor and the server apply;
 * recognise them with `isHardcodedZonesGroup`.
 */
export const HARDCODED_ZONES_GROUPS: readonly ZonesGroupDefinition[] = [
  {
    zones_group_id: MEAN_ZONES_GROUP_ID,
    zones_group_name: 'Mean',
    zone_definitions: [
      {
        zone_id: MEAN_ZONES_GROUP_ID,
        zone_name: HARDCODED_ZONE_NAMES.mean,
        color: '#00F',
        zone_equation: 'mean',
        hardcoded: true,
      },
    ],
    ownership: { global: true },
    created_at: loadedAt,
    updated_at: loadedAt,
    hardcoded: true,
  },
  {
    zones_group_id: STD_DEV_ZONES_GROUP_ID,
    zones_group_name: 'Standard Deviation',
    zone_definitions: [
      {
        zone_id: STD_DEV_ZONES_GROUP_ID,
        zone_name: HARDCODED_ZONE_NAMES.std_dev,
        color: '#C00',
        zone_equation: 'std_dev',
        hardcoded: true,
      },
    ],
    ownership: { global: true },
    created_at: loadedAt,
    updated_at: loadedAt,
    hardcoded: true,
  },
];

export function withHardcodedZoneEquationGroups(
  existing_groups: readonly ZonesGroupDefinition[],
): ZonesGroupDefinition[] {
  return [...HARDCODED_ZONES_GROUPS, ...existing_groups];
}

export function isHardcodedZonesGroupId(id: string): boolean {
  return id === MEAN_ZONES_GROUP_ID || id === STD_DEV_ZONES_GROUP_ID;
}

/** A group of hard-coded zones only, whether built in or carrying the group flag. */
export function isHardcodedZonesGroup(group: Pick<ZonesGroupDefinition, 'zone_definitions'>): boolean {
  return (
    group.zone_definitions.length > 0 &&
    group.zone_definitions.every((zone) => zone.hardcoded === true)
  );
}
