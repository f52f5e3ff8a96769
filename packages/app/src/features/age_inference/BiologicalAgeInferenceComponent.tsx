import { useState } from 'react';
import { Button } from '../../design/button/Button';
import { Label } from '../../design/forms/label';
import { Select, type SelectSelection } from '../../design/inputs/Select';
import { ComponentErrorBoundary } from '../../design/feedback/ComponentErrorBoundary';
import { useUploadedScans, type UploadedScanPair } from '../scan_session';
import type { QuorvaneScanSessionComponentProps } from '../scan_session/analysis/componentProps';
import { InferenceResult } from './InferenceResult';
import { SelectAgeInferenceModelInput, type ChosenAgeInferenceModel } from './SelectAgeInferenceModelInput';
import { useAgeInferenceRun } from './useAgeInferenceRun';

/** "(#3) Scan taken at 17/12/2026, 09:14:02" in the user's own date and time format. */
export const sessionScanOptionLabel = ({ ref }: UploadedScanPair) =>
  `(#${ref.scan_index + 1}) Scan taken at ${new Date(ref.scan_finish_time).toLocaleString()}`;

const SCAN_FIELD_ID = 'select-session-scan-for-inference';

/** The biological age of one of the session's uploaded scans. */
export function BiologicalAgeInferenceComponent() {
  const scans = useUploadedScans();
  const [model, setModel] = useState<ChosenAgeInferenceModel>();
  const [scanId, setScanId] = useState<string>();
  const { busy, result, run } = useAgeInferenceRun();
  // The choice is kept by id: scans uploaded later join the list without moving it.
  const chosen = scans.find((scan) => scan.ref.scan_id === scanId);

  return (
    // Centred only while it fits: in a short tile the top stays reachable and the result scrolls into view.
    <div className="flex h-full w-full flex-col items-center gap-4 overflow-auto p-2 [justify-content:safe_center]">
      <SelectAgeInferenceModelInput onModelChange={setModel} />
      {scans.length === 0 ? (
        <p>Please take a scan in order to infer an age.</p>
      ) : (
        <div className="flex flex-row flex-wrap items-center justify-center gap-2">
          <Label id={SCAN_FIELD_ID} label="Select Quorvane Scan from this session:" />
          <Select
            id={SCAN_FIELD_ID}
            aria-labelledby={`${SCAN_FIELD_ID}-label`}
            options={scans.map((scan) => ({ value: scan.ref.scan_id, label: sessionScanOptionLabel(scan) }))}
            dropdownMenuTitle="Select Scan"
            placeholder="Select a scan"
            onSelect={(selection: SelectSelection) => setScanId(typeof selection === 'string' ? selection : undefined)}
          />
        </div>
      )}
      <Button
        variant="solid"
        colorScheme="primary"
        icon="play-circle"
        label="Run Inference"
        disabled={!model || !chosen || busy}
        loading={busy}
        onPress={() => (model && chosen ? run(model, () => chosen.matrix) : undefined)}
      />
      <InferenceResult result={result} />
    </div>
  );
}

/** The workspace tile "Biological Age Inference" (it takes no options). */
export function BiologicalAgeInferenceTileComponent(_props: QuorvaneScanSessionComponentProps) {
  return (
    <ComponentErrorBoundary name="Biological Age Inference">
      <BiologicalAgeInferenceComponent />
    </ComponentErrorBoundary>
  );
}
