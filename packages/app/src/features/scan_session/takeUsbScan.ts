import { DataMatrix } from '@quorvane/common';
import type { ZodIssue } from 'zod';
import { NativeCommand, invokeNative } from '../../native';
import { reportError } from './reportError';

const PARSE_FAILURE_PREFIX = 'Failed to parse data matrix measurement: ';

function describeIssues(issues: ZodIssue[]): string {
  return issues.map((issue) => (issue.path.length ? `${issue.path.join('.')}: ${issue.message}` : issue.message)).join('; ');
}

async function readScanAnswer() {
  const answer: unknown = await invokeNative(NativeCommand.runKestrinUsbTest);
  const value: unknown = typeof answer === 'string' ? JSON.parse(answer) : answer;
  // Checked once, here: the matrix made of the checked data is not checked again.
  const result = DataMatrix.safeFromJSON(value);
  if (!result.success) {
    throw new Error(PARSE_FAILURE_PREFIX + PARSE_FAILURE_PREFIX + describeIssues(result.error.issues));
  }
  return result.data;
}

/**
 * Runs one scan on the Kestrin device through the desktop shell. The command's
 * failure texts ("Failed to find connected Kestrin USB device!", "Scan failed: ...")
 * reach the caller unchanged as error messages.
 */
export async function takeUsbScan(): Promise<DataMatrix> {
  try {
    return await readScanAnswer();
  } catch (failure) {
    reportError(failure);
    if (failure instanceof Error) throw failure;
    if (typeof failure === 'string') throw new Error(failure);
    console.error('Error while taking Quorvane USB hardware scan', failure);
    throw new Error('Unknown error while taking Quorvane USB hardware scan');
  }
}
