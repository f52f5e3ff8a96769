import type { IRunAgeInferenceOperationResponse } from '../inference';
import { inferredAgeText } from './useAgeInferenceRun';

export function InferenceResult({ result }: { result: IRunAgeInferenceOperationResponse | undefined }) {
  if (!result) return null;
  return (
    <p role="status" aria-live="polite" className="text-center text-[18px] font-bold">
      {inferredAgeText(result)}
    </p>
  );
}
