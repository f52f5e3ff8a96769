import { scanSessionAssessmentSchema, type Assessment } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR from 'swr';
import { asApiClientSession, useAuth } from '../features/auth';
import { checkedList, readableRows, type CheckedListResponse } from '../utils/storedRecords';

export function getAvailableAssessmentsSWRCacheKey(clinic_id: string): string {
  return `/api/assessments/clinic/${clinic_id}`;
}

/** The assessment types a session of the clinic may use; those that do not meet the rules are counted, not listed. */
export function useAvailableAssessments(clinic_id: string): CheckedListResponse<Assessment> {
  const auth = useAuth();
  const trpc = useTRPC();
  const response = useSWR(auth.isLoading ? null : getAvailableAssessmentsSWRCacheKey(clinic_id), async () => {
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    if (!auth.isAuthenticated) throw new Error('User not authenticated');
    trpc.setAuth(asApiClientSession(auth));
    const answer = await trpc.getClient().assessments.list.query({ clinic_id }, { context: { requiredScopes: ['read:assessments'] } });
    return readableRows(scanSessionAssessmentSchema, answer);
  });
  return checkedList(response);
}
