import type { UploadedScan, ZonesGroupDefinition } from '@quorvane/common';
import {
  notFound,
  requireClinicMember,
  requireOwnershipManage,
  requireOwnershipRead,
  requirePatientAccess,
} from '../access';
import type { PathsUnder, ProcedureHandlers } from './handler';

/**
 * The local server has no model: it answers a fixed function of the scan's
 * mean reading so the screens have a stable number to show.
 */
function standInBioelectricAge(scan: UploadedScan): number {
  const samples = scan.data.matrix.flat(2).map((sample) => sample.sample_value);
  const mean = samples.reduce((sum, value) => sum + value, 0) / Math.max(samples.length, 1);
  return Math.round((20 + (Math.abs(mean) % 60)) * 10) / 10;
}

export const zonesAndInferenceHandlers: ProcedureHandlers<
  PathsUnder<'zones'> | PathsUnder<'inference'>
> = {
  'zones.list': (ctx, input) => {
    requireClinicMember(ctx, input.clinic_id);
    const own = ctx.store.zonesGroupsOfClinic(input.clinic_id);
    return input.include_global ? [...own, ...ctx.store.globalZonesGroups()] : own;
  },

  'zones.get': (ctx, zonesGroupId) => {
    const group = ctx.store.zonesGroup(zonesGroupId) ?? notFound(`Zones group ${zonesGroupId} not found`);
    requireOwnershipRead(ctx, group.ownership);
    return group;
  },

  'zones.save': (ctx, input) => {
    requireOwnershipManage(ctx, input.ownership);
    const existing = ctx.store.zonesGroup(input.zones_group_id);
    // Moving a group to another owner needs the right to manage the old owner's too.
    if (existing) requireOwnershipManage(ctx, existing.ownership);
    const group: ZonesGroupDefinition = {
      ...input,
      created_at: existing?.created_at ?? input.created_at,
      updated_at: ctx.now(),
    };
    ctx.store.saveZonesGroup(group);
  },

  'inference.bioelectricAge': (ctx, input) => {
    const scan = ctx.store.scan(input.scan_id) ?? notFound(`Scan ${input.scan_id} not found`);
    if (scan.clinic_id !== undefined) requireClinicMember(ctx, scan.clinic_id);
    else requirePatientAccess(ctx, scan.patient_id);
    return standInBioelectricAge(scan);
  },
};
