import { DataMatrix, type SessionStatisticsCatalogKey } from '@quorvane/common';
import { PreviewAssessmentInfo } from '../../preview_assessment_info/PreviewAssessmentInfo';
import { useEffect, useState, type ComponentType } from 'react';
import { Button } from '../../../design/button/Button';
import { SessionStatistic } from '../../../design/display/SessionStatistic';
import { Spinner } from '../../../design/feedback/Spinner';
import { useAppEnv } from '../../../hooks/useAppEnv';
import { useAppDispatch } from '../../../store/hooks';
import {
  useLatestScanProgressReport,
  useNumUnuploadedScans,
  useNumUploadedScans,
  usePatientName,
  useScanIsRunning,
  useSelectedScan,
  useSessionAssessmentDetails,
  useSessionID,
  useUploadedScanMatrices,
  useViewSessionOnly,
} from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';

/** Progress of a 7 x 7 x 5 scan, whatever the scan's own settings: 245 samples. */
export function scanProgressPercent(report: { front_electrode_index: number; back_electrode_index: number; sample_index: number }): string {
  const step = report.front_electrode_index * 35 + report.back_electrode_index * 5 + report.sample_index;
  return `${((step / 245) * 100).toFixed(2)}%`;
}

export function SessionID() {
  return <SessionStatistic title="Session ID" content={useSessionID() ?? 'N/A'} />;
}

export function PatientName() {
  return <SessionStatistic title="Patient Name" content={usePatientName() ?? 'N/A'} />;
}

export function AssessmentDetailsStat() {
  const assessment = useSessionAssessmentDetails();
  if (!assessment) return null;
  return (
    <SessionStatistic
      title="Assessment Type"
      content={assessment.title}
      hover={{ component: <PreviewAssessmentInfo assessment={assessment} containerClassName="max-w-[260px]" /> }}
    />
  );
}

export function NumberOfScansStat() {
  const uploaded = useNumUploadedScans();
  const waiting = useNumUnuploadedScans();
  return <SessionStatistic title="# of Scans" content={waiting > 0 ? `${uploaded} (+${waiting} unuploaded)` : `${uploaded}`} />;
}

export function SelectedScan() {
  const selected = useSelectedScan();
  const dispatch = useAppDispatch();
  if (selected === null) return <SessionStatistic title="Selected Scan" content="None" />;
  return (
    <SessionStatistic title="Selected Scan">
      <div className="flex flex-row items-center gap-2">
        <span>{`Index ${selected}`}</span>
        <Button
          icon="close"
          variant="outline"
          colorScheme="destructive"
          aria-label="Clear selected scan"
          onPress={() => dispatch(scanSessionActions.selectScanByIndex(null))}
        />
      </div>
    </SessionStatistic>
  );
}

export function ScanProgressStat() {
  const env = useAppEnv();
  const running = useScanIsRunning();
  const report = useLatestScanProgressReport();
  const viewOnly = useViewSessionOnly();
  if (env !== 'native') return null;
  return (
    <SessionStatistic
      title="Scan Progress"
      content={running && report ? scanProgressPercent(report) : 'N/A'}
      hiddenWhenViewOnly
      viewOnly={viewOnly}
    />
  );
}

export function CurrentlyRunningStatus() {
  const running = useScanIsRunning();
  const viewOnly = useViewSessionOnly();
  return <SessionStatistic title="Currently Running?" content={running ? 'Yes' : 'No'} hiddenWhenViewOnly viewOnly={viewOnly} />;
}

/** A number of the selected scan, computed in the background whenever the selection or the scans change. */
export function AsyncSessionStatCalculator({ title, calculate }: { title: string; calculate: (matrix: DataMatrix) => number }) {
  const selected = useSelectedScan();
  const matrices = useUploadedScanMatrices();
  const [value, setValue] = useState<string>();
  const [computing, setComputing] = useState(false);
  useEffect(() => {
    if (selected === null) return;
    let current = true;
    setComputing(true);
    const timer = setTimeout(() => {
      try {
        if (selected >= matrices.length) throw new Error('Selected matrix index is outside of uploaded matrices bounds');
        const serialized = matrices[selected];
        if (!serialized) throw new Error('Failed to get selected matrix data');
        const number = calculate(new DataMatrix(serialized));
        if (current) setValue(number.toFixed(2));
      } catch (error) {
        // The box keeps what it showed.
        console.error(error);
      } finally {
        if (current) setComputing(false);
      }
    }, 0);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [selected, matrices, calculate]);
  return (
    <SessionStatistic title={title}>
      {selected === null ? <span>No selected scan</span> : computing || value === undefined ? <Spinner /> : <span>{value}</span>}
    </SessionStatistic>
  );
}

const mean = (matrix: DataMatrix) => matrix.mean();
const min = (matrix: DataMatrix) => matrix.min();
const max = (matrix: DataMatrix) => matrix.max();
const variance = (matrix: DataMatrix) => matrix.variance();
const stdDev = (matrix: DataMatrix) => Math.sqrt(matrix.variance());

export const SelectedScanMean = () => <AsyncSessionStatCalculator title="Selected Scan Mean" calculate={mean} />;
export const SelectedScanMinimum = () => <AsyncSessionStatCalculator title="Selected Scan Minimum" calculate={min} />;
export const SelectedScanMaximum = () => <AsyncSessionStatCalculator title="Selected Scan Maximum" calculate={max} />;
export const SelectedScanVariance = () => <AsyncSessionStatCalculator title="Selected Scan Variance" calculate={variance} />;
export const SelectedScanStandardDeviation = () => (
  <AsyncSessionStatCalculator title="Selected Scan Std. Dev." calculate={stdDev} />
);

export interface SessionStatisticsCatalogEntry {
  key: SessionStatisticsCatalogKey;
  title: string;
  component: ComponentType;
  hide_when_view_only: boolean;
}

const entry = (key: SessionStatisticsCatalogKey, title: string, component: ComponentType, hide_when_view_only = false) => ({
  key,
  title,
  component,
  hide_when_view_only,
});

export const sessionStatisticsCatalog: readonly SessionStatisticsCatalogEntry[] = [
  entry('session_id', 'Session ID', SessionID),
  entry('patient_name', 'Patient Name', PatientName),
  entry('assessment_details', 'Assessment Details', AssessmentDetailsStat),
  entry('num_scans', 'Number of Scans', NumberOfScansStat),
  entry('selected_scan', 'Selected Scan', SelectedScan),
  entry('scan_progress', 'Scan Progress', ScanProgressStat, true),
  entry('currently_running', 'Currently Running', CurrentlyRunningStatus, true),
  entry('selected_scan_mean', 'Selected Scan Mean', SelectedScanMean),
  entry('selected_scan_min', 'Selected Scan Minimum', SelectedScanMinimum),
  entry('selected_scan_max', 'Selected Scan Maximum', SelectedScanMaximum),
  entry('selected_scan_variance', 'Selected Scan Variance', SelectedScanVariance),
  entry('selected_scan_std_dev', 'Selected Scan Standard Deviation', SelectedScanStandardDeviation),
];

/** The settings' choices in catalog order; a view-only session is not offered the live-scan rows. */
export function getAvailableSessionStatisticOptions(view_only: boolean, _development = false) {
  return sessionStatisticsCatalog
    .filter((stat) => !(view_only && stat.hide_when_view_only))
    .map((stat) => ({ value: stat.key, label: stat.title }));
}
