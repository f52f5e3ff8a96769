import { withHardcodedZoneEquationGroups, type ZonesGroupDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR, { type SWRResponse } from 'swr';
import { asApiClientSession, useAuth } from '../features/auth';

export function getClinicZonesSWRCacheKey(clinic_id: string, with_global = true): string {
  return `/api/zones/clinic/${clinic_id}${with_global ? '+global' : ''}`;
}

/** The clinic's zones groups; with the global ones, the two built-in groups come first. */
export function useClinicZones(clinic_id: string, with_global = true): SWRResponse<ZonesGroupDefinition[]> {
  if (typeof clinic_id !== 'string') throw new Error('[useClinicZones] Invalid clinic UUID, not a string');
  const auth = useAuth();
  const trpc = useTRPC();
  return useSWR(auth.isLoading ? null : getClinicZonesSWRCacheKey(clinic_id, with_global), async () => {
    if (!auth.isAuthenticated) throw new Error('Must be logged in to query clinic zones');
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    trpc.setAuth(asApiClientSession(auth));
    let groups: ZonesGroupDefinition[];
    try {
      groups = await trpc.getClient().zones.list.query({ type: 'CLINIC', clinic_id, include_global: with_global });
    } catch (error) {
      console.error(error);
      throw new Error(`Failed to query clinic zones: ${error instanceof Error ? error.message : String(error)}`);
    }
    return with_global ? withHardcodedZoneEquationGroups(groups) : groups;
  });
}
