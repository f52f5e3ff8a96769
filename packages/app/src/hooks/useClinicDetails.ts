import type { Clinic } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR, { type SWRResponse } from 'swr';
import { asApiClientSession, useAuth } from '../features/auth';

export function getClinicDetailsSWRCacheKey(clinic_id: string): string {
  return `/api/clinics/${clinic_id}`;
}

export function useClinicDetails(clinic_id: string): SWRResponse<Clinic> {
  if (typeof clinic_id !== 'string') throw new Error('[useClinicDetails] Invalid clinic UUID, not a string');
  const auth = useAuth();
  const trpc = useTRPC();
  return useSWR(auth.isLoading ? null : getClinicDetailsSWRCacheKey(clinic_id), async () => {
    if (!auth.isAuthenticated) throw new Error('Must be logged in to query clinic details');
    if (!trpc.initialized) throw new Error('TRPC client not initialized');
    // Set here rather than relying on another reader of the page to have done it first.
    trpc.setAuth(asApiClientSession(auth));
    try {
      const clinics = await trpc.getClient().clinics.list.query({ type: 'exact', clinic_id });
      if (clinics.length !== 1) throw new Error(`Expected 1 clinic, got ${clinics.length}`);
      return clinics[0];
    } catch (error) {
      console.error(error);
      throw new Error('Failed to query clinic details');
    }
  });
}
