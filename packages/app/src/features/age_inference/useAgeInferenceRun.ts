import { dataMatrixSchema } from '@quorvane/common';
import { useRef, useState } from 'react';
import { useToast } from '../../contexts/toasts';
import { useBiologicalAgeInferenceClient, type IRunAgeInferenceOperationResponse } from '../inference';
import { failureMessage } from '../scan_session/reportError';
import type { ChosenAgeInferenceModel } from './SelectAgeInferenceModelInput';

export const INVALID_SCAN_FILE_FORMAT = 'Invalid scan file format';

/** "Inferred Biological Age: 42.50 years". */
export const inferredAgeText = (answer: IRunAgeInferenceOperationResponse) =>
  `Inferred Biological Age: ${answer.biological_age.toFixed(2)} years`;

/**
 * One inference run at a time: checks the scan, sends it with the chosen
 * model and keeps the last answer. A failure keeps the earlier answer and
 * every choice, so the user can simply try again.
 */
export function useAgeInferenceRun() {
  const client = useBiologicalAgeInferenceClient();
  const { createToast } = useToast();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [result, setResult] = useState<IRunAgeInferenceOperationResponse>();

  /** `readScan` gives the scan to send (a file's parsed JSON, a session's matrix); it may fail with its own message. */
  async function run(model: ChosenAgeInferenceModel, readScan: () => unknown | Promise<unknown>): Promise<void> {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const scan = await readScan();
      if (!dataMatrixSchema.safeParse(scan).success) throw new Error(INVALID_SCAN_FILE_FORMAT);
      if (!client) throw new Error('BiologicalAgeInferenceClient not available');
      const answer = await client.inferBiologicalAge({
        model_name: model.model_name,
        model_version: model.model_version,
        scan: scan as Parameters<typeof client.inferBiologicalAge>[0]['scan'],
      });
      setResult(answer);
      createToast({ message: 'Age inference ran successfully!', variant: 'success' });
    } catch (error) {
      createToast({ message: `Failed to run inference: ${failureMessage(error) || 'Unknown error'}`, variant: 'failure' });
    } finally {
      running.current = false;
      setBusy(false);
    }
  }

  return { busy, result, run };
}
