import { clinicSchema, type Clinic } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR, { type SWRResponse } from 'swr';
import { z } from 'zod';
import { asApiClientSession, useAuth } from '../features/auth';

export function getClinicDetailsSWRCacheKey(clinic_id: string): string {
  return `/api/clinics/${clinic_id}`;
}

/**
 * What the clinic's screens read of it. A clinic stored before today's rules
 * (a name of two letters, say) still opens with these, and says it does not
 * meet the rules.
 */
const shownClinicSchema = z
  .object({ clinic_id: z.string(), name: z.string(), owner_id: z.string(), createdAt: z.number(), clinicians: z.array(z.string()).optional() })
  .passthrough();

interface ReadClinic {
  clinic: Clinic;
  meetsRules: boolean;
}

export interface ClinicDetailsResponse extends Pick<SWRResponse<Clinic>, 'data' | 'error' | 'isLoading'> {
  /** False for a clinic stored before today's rules, shown with what can be shown. */
  meetsRules: boolean;
}

export function useClinicDetails(clinic_id: string): ClinicDetailsResponse {
  if (typeof clinic_id !== 'string') throw new Error('[useClinicDetails] Invalid clinic UUID, not a string');
  const auth = useAuth();
  const trpc = useTRPC();
  const response = useSWR(auth.isLoading ? null : getClinicDetailsSWRCacheKey(clinic_id), async (): Promise<ReadClinic> => {
    if (!auth.isAuthenticated) throw new Error('Must be logged in to query clinic details');
    if (!trpc.initialized) throw new Error('TRPC client not initialized');
    // Set here rather than relying on another reader of the page to have done it first.
    trpc.setAuth(asApiClientSession(auth));
    try {
      const clinics = await trpc.getClient().clinics.list.query({ type: 'exact', clinic_id });
      if (clinics.length !== 1) throw new Error(`Expected 1 clinic, got ${clinics.length}`);
      const checked = clinicSchema.safeParse(clinics[0]);
      if (checked.success) return { clinic: checked.data, meetsRules: true };
      if (!shownClinicSchema.safeParse(clinics[0]).success) throw new Error('The stored clinic cannot be shown');
      return { clinic: clinics[0], meetsRules: false };
    } catch (error) {
      console.error(error);
      throw new Error('Failed to query clinic details');
    }
  });
  return {
    get data() {
      return response.data?.clinic;
    },
    get meetsRules() {
      return response.data?.meetsRules ?? true;
    },
    get error() {
      return response.error as Error | undefined;
    },
    get isLoading() {
      return response.isLoading;
    },
  };
}
