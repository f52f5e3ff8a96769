import type { Assessment } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR, { type SWRResponse } from 'swr';
import { asApiClientSession, useAuth } from '../features/auth';

export function getAvailableAssessmentsSWRCacheKey(clinic_id: string): string {
  return `/api/assessments/clinic/${clinic_id}`;
}

/** The assessment types a session of the clinic may use. */
export function useAvailableAssessments(clinic_id: string): SWRResponse<Assessment[]> {
  const auth = useAuth();
  const trpc = useTRPC();
  return useSWR(auth.isLoading ? null : getAvailableAssessmentsSWRCacheKey(clinic_id), async () => {
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    if (!auth.isAuthenticated) throw new Error('User not authenticated');
    trpc.setAuth(asApiClientSession(auth));
    return trpc.getClient().assessments.list.query({ clinic_id }, { context: { requiredScopes: ['read:assessments'] } });
  });
}
