import { withHardcodedZoneEquationGroups, zonesGroupDefinitionSchema, type ZonesGroupDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR from 'swr';
import { asApiClientSession, useAuth } from '../features/auth';
import { checkedList, readableRows, type CheckedListResponse } from '../utils/storedRecords';

export function getClinicZonesSWRCacheKey(clinic_id: string, with_global = true): string {
  return `/api/zones/clinic/${clinic_id}${with_global ? '+global' : ''}`;
}

/**
 * The clinic's zones groups; with the global ones, the two built-in groups
 * come first. Groups that do not meet the rules are counted, not listed.
 */
export function useClinicZones(clinic_id: string, with_global = true): CheckedListResponse<ZonesGroupDefinition> {
  if (typeof clinic_id !== 'string') throw new Error('[useClinicZones] Invalid clinic UUID, not a string');
  const auth = useAuth();
  const trpc = useTRPC();
  const response = useSWR(auth.isLoading ? null : getClinicZonesSWRCacheKey(clinic_id, with_global), async () => {
    if (!auth.isAuthenticated) throw new Error('Must be logged in to query clinic zones');
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    trpc.setAuth(asApiClientSession(auth));
    let answer: unknown;
    try {
      answer = await trpc.getClient().zones.list.query({ type: 'CLINIC', clinic_id, include_global: with_global });
    } catch (error) {
      console.error(error);
      throw new Error(`Failed to query clinic zones: ${error instanceof Error ? error.message : String(error)}`);
    }
    const { rows, unreadable } = readableRows(zonesGroupDefinitionSchema, answer);
    return { rows: with_global ? withHardcodedZoneEquationGroups(rows) : rows, unreadable };
  });
  return checkedList(response);
}
