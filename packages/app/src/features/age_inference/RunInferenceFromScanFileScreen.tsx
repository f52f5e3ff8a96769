import { useId, useState } from 'react';
import { Button } from '../../design/button/Button';
import { Label } from '../../design/forms/label';
import { Page } from '../../design/frame/Page';
import { InferenceResult } from './InferenceResult';
import { SelectAgeInferenceModelInput, type ChosenAgeInferenceModel } from './SelectAgeInferenceModelInput';
import { useAgeInferenceRun } from './useAgeInferenceRun';

/** A scan file is a few tens of kilobytes; far larger files are not scans and are refused before they are read. */
export const MAX_SCAN_FILE_BYTES = 2 * 1024 * 1024;

export const scanFileTooLargeMessage = (bytes: number) =>
  `The scan file is too large (${(bytes / 1024 / 1024).toFixed(1)} MB); a scan file is at most 2 MB`;

async function readScanFile(file: File): Promise<unknown> {
  if (file.size > MAX_SCAN_FILE_BYTES) throw new Error(scanFileTooLargeMessage(file.size));
  return JSON.parse(await file.text());
}

/** Administrators' tool: the biological age of a scan saved as a JSON file. */
export function RunInferenceFromScanFileScreen() {
  const [model, setModel] = useState<ChosenAgeInferenceModel>();
  const [file, setFile] = useState<File>();
  const { busy, result, run } = useAgeInferenceRun();
  const fileFieldId = useId();

  return (
    <Page backHref="/admin" currentHref="/admin/run_inference_from_scan_file" accountHref="/account">
      <h1 className="text-center text-[24px] font-bold">Run age inference from scan file</h1>
      <div className="flex flex-col items-center gap-4">
        <SelectAgeInferenceModelInput onModelChange={setModel} />
        <div className="flex flex-row flex-wrap items-center justify-center gap-2">
          <Label id={fileFieldId} label="Select Quorvane Scan File:" />
          <input
            id={fileFieldId}
            type="file"
            accept=".json"
            className="max-w-full rounded-[6px] border border-black p-2 text-[14px]"
            onChange={(event) => setFile(event.target.files?.[0])}
          />
        </div>
        <Button
          variant="solid"
          colorScheme="primary"
          icon="play-circle"
          label="Run Inference"
          disabled={!model || !file || busy}
          loading={busy}
          onPress={() => (model && file ? run(model, () => readScanFile(file)) : undefined)}
        />
        <InferenceResult result={result} />
      </div>
    </Page>
  );
}
