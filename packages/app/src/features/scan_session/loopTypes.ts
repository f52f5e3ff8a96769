import type { Dispatch, UnknownAction } from '@reduxjs/toolkit';
import type { SerializedDataMatrix } from '@quorvane/common';
import type { ScanSessionManagerScanRef, UnuploadedScanTag } from './scanSessionManagerSlice';
import type { SessionOutageStatus } from './sessionOutages';

export type ToastVariant = 'primary' | 'secondary' | 'tertiary' | 'failure' | 'success';
export type CreateToast = (options: { message: string; variant: ToastVariant; duration?: number }) => void;

/** Time of a scan failure (ms since the epoch) -> the message shown for it; one per workspace. */
export type ScanErrorLog = Map<number, string>;

export type ScanSessionDispatch = Dispatch<UnknownAction>;

/** The two procedures the loops call; the API client's proxy provides them. */
export interface ScanSessionApiClient {
  scans: {
    upload: {
      mutate(input: {
        data: SerializedDataMatrix;
        patient_id: string;
        scan_id: string;
        session_id: string;
        clinic_id: string;
        measurement_time?: number;
      }): Promise<unknown>;
    };
  };
  scan_tags: {
    tag_scan: {
      mutate(input: {
        scan_id: string;
        session_id: string;
        assessment_id: string;
        tag_name: string;
        scan_tag_ref_id: string;
        tag_time: number;
      }): Promise<unknown>;
    };
  };
}

/** The part of the API client context the loops use. */
export type ScanSessionApiContext<Auth = unknown> =
  | { initialized: false }
  | { initialized: true; getClient(): ScanSessionApiClient; setAuth(auth: Auth): void };

export interface ControlLoopInput {
  view_session_only: boolean;
  start_new_scans: boolean;
  running: boolean;
  /** The ids the slice holds at the tick: the scan started now is filed under them. */
  session_id?: string;
  patient_id?: string;
  clinic_id?: string;
  dispatch: ScanSessionDispatch;
  createToast: CreateToast;
  errorLog: ScanErrorLog;
  /** Where a missing device is kept track of, so it is told once rather than at every tick. */
  outages?: SessionOutageStatus;
}

export interface ScanUploadLoopInput<Auth = unknown> {
  unuploaded_scan_refs: ScanSessionManagerScanRef[];
  unuploaded_scan_matrices: SerializedDataMatrix[];
  patient_id?: string;
  session_id?: string;
  clinic_id?: string;
  dispatch: ScanSessionDispatch;
  trpc: ScanSessionApiContext<Auth>;
  auth: Auth;
  /** Tells the user once about a scan the server refused for good. */
  createToast?: CreateToast;
}

export interface TagUploadLoopInput<Auth = unknown> {
  unuploaded_tags: UnuploadedScanTag[];
  dispatch: ScanSessionDispatch;
  createToast: CreateToast;
  trpc: ScanSessionApiContext<Auth>;
  auth: Auth;
  /** Where an outage of the server is kept track of, so it is told once rather than at every tick. */
  outages?: SessionOutageStatus;
}
