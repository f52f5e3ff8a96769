import { clinicSchema, type Clinic } from '@quorvane/common';
import { useTRPC, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import useSWR from 'swr';
import { asApiClientSession, useAuth, type QuorvaneAuth } from '../features/auth';
import { checkedList, readableRows, type CheckedListResponse, type ReadableRows } from '../utils/storedRecords';

export const useMyClinicsCacheKey = 'my_clinics';

/** The signed-in user's clinics, in the order the server sends them; those that do not meet the rules are counted. */
export async function getMyClinics(trpc: Quorvane_tRPC_Context, auth: QuorvaneAuth): Promise<ReadableRows<Clinic>> {
  if (!auth.isAuthenticated) throw new Error('User not authenticated');
  if (!trpc.initialized) throw new Error('tRPC not initialized');
  trpc.setAuth(asApiClientSession(auth));
  const client = trpc.getClient();

  let uid: string;
  try {
    const users = await client.users.get_associated_quorvane_users.query();
    if (users.length !== 1) throw new Error(`Expected 1 associated user, got ${users.length}`);
    uid = users[0].uid;
  } catch (error) {
    console.error(error);
    throw new Error('Failed to load your user_id from the Quorvane database', { cause: error });
  }

  try {
    const answer = await client.clinics.list.query({ type: 'by_clinic_membership', clinician_id: uid, member_only: false });
    return readableRows(clinicSchema, answer);
  } catch (error) {
    console.error(error);
    throw new Error('Failed to load your clinics from the Quorvane database', { cause: error });
  }
}

// Answers that say the server cannot serve now, not that it refuses: a later try may pass.
const NOT_NOW = new Set(['INTERNAL_SERVER_ERROR', 'TIMEOUT', 'TOO_MANY_REQUESTS', 'BAD_GATEWAY', 'SERVICE_UNAVAILABLE', 'GATEWAY_TIMEOUT']);

/**
 * Whether a failure of the API client means the server is not answering
 * (no connection, no response, or an answer that it cannot serve now), so a
 * later try may pass. A refusal, or a failure of the client's own, does not.
 */
export function serverDidNotAnswer(failure: unknown): boolean {
  let inner: unknown = failure;
  for (let depth = 0; depth < 8 && inner instanceof Error && inner.cause !== undefined; depth++) inner = inner.cause;
  if (!(inner instanceof Error) || inner.name !== 'TRPCClientError') return false;
  const code = (inner as { data?: { code?: unknown } }).data?.code;
  return typeof code !== 'string' || NOT_NOW.has(code);
}

export function useMyClinics(): CheckedListResponse<Clinic> {
  const auth = useAuth();
  const trpc = useTRPC();
  // While the identity session is still being restored there is nothing to ask yet.
  return checkedList(useSWR(auth.isLoading ? null : useMyClinicsCacheKey, () => getMyClinics(trpc, auth)));
}
