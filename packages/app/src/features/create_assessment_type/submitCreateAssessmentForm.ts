import { createAssessmentFormSchema } from '@quorvane/common';
import type { Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import type { CreateToastOptions } from '../../contexts/toasts';
import { asApiClientSession, type QuorvaneAuth } from '../auth/useAuth';

export interface SubmitCreateAssessmentFormOptions {
  data: unknown;
  createToast: (options: CreateToastOptions) => void;
  trpc: Quorvane_tRPC_Context;
  auth: QuorvaneAuth;
}

/**
 * Validates and sends one assessment. Every outcome is told by toast; the
 * answer says whether the server created it, so a caller can keep its form
 * (and a dialog around it) open after a failure.
 */
export async function submitCreateAssessmentForm({ data, createToast, trpc, auth }: SubmitCreateAssessmentFormOptions): Promise<boolean> {
  const parsed = createAssessmentFormSchema.safeParse(data);
  if (!parsed.success) {
    console.error('Assessment form data did not validate: ', parsed.error.issues);
    createToast({ message: 'Error parsing form data', variant: 'failure' });
    return false;
  }
  if (!trpc.initialized) {
    createToast({ message: 'tRPC client not initialized', variant: 'failure' });
    return false;
  }
  if (!auth.isAuthenticated) {
    createToast({ message: 'User not authenticated', variant: 'failure' });
    return false;
  }
  trpc.setAuth(asApiClientSession(auth));
  const assessment = { ...parsed.data, description: parsed.data.description ?? '', tags: parsed.data.tags ?? [] };
  try {
    const created = await trpc
      .getClient()
      .assessments.create.mutate(assessment, { context: { requiredScopes: ['create:assessments'] } });
    console.log('Created assessment: ', created);
  } catch (error) {
    console.error('Error creating assessment: ', error);
    createToast({ message: 'Error creating assessment', variant: 'failure' });
    return false;
  }
  createToast({ message: 'Assessment created successfully', variant: 'success' });
  return true;
}
