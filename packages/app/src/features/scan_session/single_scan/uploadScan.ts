import type { DataMatrix, UploadScanOutput } from '@quorvane/common';
import type { Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import type { CreateToastOptions } from '../../../contexts/toasts';
import { asApiClientSession, type QuorvaneAuth } from '../../auth';
import { failureMessage } from '../reportError';

export interface UploadQuorvaneScanOptions {
  dataMatrix: DataMatrix | undefined;
  auth: QuorvaneAuth;
  trpc: Quorvane_tRPC_Context;
  createToast: (options: CreateToastOptions) => void;
  patient_id: string;
  clinic_id?: string;
  /**
   * Made once per scan by the caller and sent with every attempt, so an
   * attempt whose answer was lost and then retried names the same scan and
   * the server never stores it twice.
   */
  scan_id: string;
}

const ALREADY_STORED = 'already exists';

/** Uploads one scan of a patient outside any session. */
export async function uploadScan({ dataMatrix, auth, trpc, createToast, patient_id, clinic_id, scan_id }: UploadQuorvaneScanOptions): Promise<UploadScanOutput> {
  const refuse = (message: string) => {
    createToast({ message, variant: 'failure' });
    return new Error(message);
  };
  if (!auth.isAuthenticated) throw refuse("Can't upload scan; not authenticated");
  if (!dataMatrix) throw refuse("Can't upload scan; no data matrix");
  if (!trpc.initialized) throw refuse("Can't upload scan; tRPC client not ready");

  let data;
  try {
    data = dataMatrix.toJSON();
  } catch (error) {
    console.error(error);
    throw new Error(`Failed to serialize data matrix: ${failureMessage(error) ?? String(error)}`);
  }
  try {
    trpc.setAuth(asApiClientSession(auth));
  } catch {
    // The call below reports a missing session itself.
  }
  let answer: UploadScanOutput;
  try {
    answer = await trpc.getClient().scans.upload.mutate({ data, patient_id, clinic_id, scan_id });
  } catch (error) {
    const message = failureMessage(error) ?? String(error);
    // An earlier attempt of this very scan reached the server: it is stored.
    if (message.toLowerCase().includes(ALREADY_STORED)) {
      answer = { scan_id, uploaded_at: Date.now() };
    } else {
      console.error(message);
      throw new Error(`Failed to upload scan: ${message}`);
    }
  }
  createToast({ message: 'Scan uploaded successfully', variant: 'success' });
  return answer;
}
