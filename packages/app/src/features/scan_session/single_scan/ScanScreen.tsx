import { DataMatrix, uuid } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef, useState, useTransition } from 'react';
import { Button } from '../../../design/button/Button';
import { LoadingPage } from '../../../design/feedback/LoadingPage';
import { Page } from '../../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../../design/navigation';
import { useToast } from '../../../contexts/toasts';
import { useNativeAppOnly } from '../../../hooks/useNativeAppOnly';
import { isNativeAppEnv } from '../../../utils/appEnv';
import { useAuth } from '../../auth';
import type { MeasurementProgressReport } from '../measurementProgressReportSchema';
import { failureMessage } from '../reportError';
import { ScanProgressBar } from '../ScanProgressBar';
import { useScanProgressEvents } from '../useScanProgressEventListener';
import { saveScanFile } from '../saveScanFile';
import { uploadScan } from './uploadScan';

export type TakeScan = () => Promise<DataMatrix>;

/** The patient, else the clinic's patients, else the dashboard. */
export function singleScanBackHref(clinic_id: string | null, patient_id: string | null): string {
  if (patient_id && clinic_id) return `/patient?${new URLSearchParams({ patient_id, clinic_id }).toString()}`;
  if (clinic_id) return `/patients?${new URLSearchParams({ clinic_id }).toString()}`;
  return '/dashboard';
}

/** A failure as the user is shown it: an error as "Error: " and its message, anything else as text. */
const describeFailure = (failure: unknown) => (failure instanceof Error ? `Error: ${failure.message}` : String(failure));

export function ScanErrorView({ message }: { message: string }) {
  return (
    <div className="flex flex-col items-center gap-2 p-4 text-center">
      <h2 className="text-[20px] font-bold">Scan failed</h2>
      <p className="text-negative">{message}</p>
    </div>
  );
}

const UPLOAD_DELAY_MS = 250;

export interface ScanSuccessViewProps {
  dataMatrix: DataMatrix;
  clinic_id: string;
  patient_id: string;
}

/**
 * Uploads the scan, then returns to the patient. A failed upload keeps the
 * scan here, to send again (under the same scan id) or to save as a file.
 */
export function ScanSuccessView({ dataMatrix, clinic_id, patient_id }: ScanSuccessViewProps) {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const [scan_id] = useState(uuid);
  const [attempt, setAttempt] = useState(0);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let cancelled = false;
    setFailed(false);
    // Any repeated trigger within the wait restarts it instead of starting a second upload.
    const timer = setTimeout(() => {
      uploadScan({ dataMatrix, auth, trpc, createToast, patient_id, clinic_id, scan_id }).then(
        () => {
          if (!cancelled) navigateRef.current(`/patient?${new URLSearchParams({ patient_id, clinic_id }).toString()}`);
        },
        (error: unknown) => {
          console.error(error);
          createToast({ message: `Failed to upload scan: ${failureMessage(error) ?? String(error)}`, variant: 'failure' });
          if (!cancelled) setFailed(true);
        },
      );
    }, UPLOAD_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [dataMatrix, auth, trpc, createToast, patient_id, clinic_id, scan_id, attempt]);

  const saveAsFile = () => saveScanFile(dataMatrix.toBlob(), scan_id, createToast);

  return (
    <div className="flex flex-col items-center gap-4 p-4 text-center">
      <h2 className="text-[20px] font-bold">Scan success!</h2>
      {failed ? (
        <>
          <p>The scan was not uploaded. It stays here until you leave this page.</p>
          <div className="flex flex-row flex-wrap justify-center gap-4">
            <Button variant="solid" colorScheme="primary" icon="reload" label="Retry upload" onPress={() => setAttempt((n) => n + 1)} />
            <Button variant="outline" colorScheme="primary" icon="download-outline" label="Download scan data" onPress={saveAsFile} />
          </div>
        </>
      ) : (
        <p>Uploading scan...</p>
      )}
    </div>
  );
}

export interface ScanManagerComponentProps {
  clinic_id: string;
  patient_id: string;
  takeScan: TakeScan;
}

/** Runs the scan once when shown, and shows its progress and outcome. */
export function ScanManagerComponent({ clinic_id, patient_id, takeScan }: ScanManagerComponentProps) {
  const { createToast } = useToast();
  const [startTime, setStartTime] = useState<number>();
  const [endTime, setEndTime] = useState<number>();
  const [errorMessage, setErrorMessage] = useState<string>();
  const [dataMatrix, setDataMatrix] = useState<DataMatrix>();
  const [scanning, startTransition] = useTransition();
  const started = useRef(false);
  const [progress, setProgress] = useState<MeasurementProgressReport>();
  // Subscribed before the scan starts, so its first samples are not missed.
  useScanProgressEvents(setProgress, endTime === undefined && errorMessage === undefined);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    setStartTime(Date.now());
    startTransition(async () => {
      try {
        const matrix = await takeScan();
        startTransition(() => {
          setDataMatrix(matrix);
          setEndTime(Date.now());
          setErrorMessage(undefined);
        });
        createToast({ message: 'Scan success', variant: 'success' });
      } catch (failure) {
        console.error(failure);
        const text = describeFailure(failure);
        createToast({ message: `Scan failed: ${text}`, variant: 'failure' });
        startTransition(() => {
          setEndTime(undefined);
          setErrorMessage(text);
        });
      }
    });
  }, [takeScan, createToast]);

  if (startTime === undefined) return <p className="p-4 text-center">Starting scan...</p>;
  if (errorMessage !== undefined) return <ScanErrorView message={errorMessage} />;
  if (scanning || endTime === undefined) {
    return (
      <div className="flex flex-col items-center gap-4 p-4 text-center">
        <h2 className="text-[20px] font-bold">Scanning...</h2>
        <ScanProgressBar report={progress} />
        <p>Started at {new Date(startTime).toLocaleTimeString()}.</p>
      </div>
    );
  }
  if (!dataMatrix) return <ScanErrorView message="No data matrix returned" />;
  if (!clinic_id || !patient_id) return <ScanErrorView message="Missing clinic or patient ID to upload scan" />;
  return <ScanSuccessView dataMatrix={dataMatrix} clinic_id={clinic_id} patient_id={patient_id} />;
}

export function ScanScreen({ takeScan }: { takeScan: TakeScan }) {
  const query = useCurrentQuery();
  const clinic_id = query.get('clinic_id');
  const patient_id = query.get('patient_id');
  const backHref = singleScanBackHref(clinic_id, patient_id);
  useNativeAppOnly({ featureName: 'Scanning', redirectPath: backHref });
  return (
    <Page title="Take a scan" titleIconName="pulse" currentHref="/patients" backHref={backHref} accountHref="/account">
      {/* Outside the desktop build the screen is left at once; no scan is attempted meanwhile. */}
      {clinic_id && patient_id && isNativeAppEnv() ? <ScanManagerComponent clinic_id={clinic_id} patient_id={patient_id} takeScan={takeScan} /> : <LoadingPage />}
    </Page>
  );
}
