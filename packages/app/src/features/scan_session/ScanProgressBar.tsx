import type { MeasurementProgressReport } from './measurementProgressReportSchema';

/** A scan takes five samples of each of the 7 x 7 electrode pairs. */
export const SAMPLES_PER_SCAN = 245;

/** How many samples a scan has taken once the device reports this one. */
export function samplesTaken(report: MeasurementProgressReport | undefined): number {
  if (report === undefined) return 0;
  const taken = report.front_electrode_index * 35 + report.back_electrode_index * 5 + report.sample_index + 1;
  return Math.min(Math.max(taken, 0), SAMPLES_PER_SCAN);
}

/** The running scan's progress: a bar and the samples taken, in words. */
export function ScanProgressBar({ report, className }: { report: MeasurementProgressReport | undefined; className?: string }) {
  const taken = samplesTaken(report);
  const words = `${taken} of ${SAMPLES_PER_SCAN} samples`;
  return (
    <div className={`flex min-w-0 flex-row items-center gap-2 ${className ?? ''}`}>
      <div
        role="progressbar"
        aria-label="Scan progress"
        aria-valuemin={0}
        aria-valuemax={SAMPLES_PER_SCAN}
        aria-valuenow={taken}
        aria-valuetext={words}
        className="h-2 w-[120px] shrink-0 overflow-hidden rounded-full bg-[#E5E7EB]"
      >
        <div className="h-full bg-primary" style={{ width: `${(taken / SAMPLES_PER_SCAN) * 100}%` }} />
      </div>
      <span className="whitespace-nowrap text-[14px]">{words}</span>
    </div>
  );
}
