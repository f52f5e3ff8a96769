import { unshownReason, unshownTitle } from '../../utils/storedRecords';
import { Alert } from './Alert';

export interface UnshownRecordsProps {
  count: number;
  /** The record's name, one and several: "patient", "patients". */
  singular: string;
  plural: string;
  /** What the screen shows instead: "The clinic's other patients are listed below." */
  rest: string;
  containerClassName?: string;
}

/** The notice over a list that left out stored records which do not meet today's rules; nothing when none was. */
export function UnshownRecords({ count, singular, plural, rest, containerClassName }: UnshownRecordsProps) {
  if (count <= 0) return null;
  return (
    <Alert
      variant="warning"
      title={unshownTitle(count, singular, plural)}
      message={`${unshownReason(count, singular)} ${rest}`}
      {...(containerClassName !== undefined && { containerClassName })}
    />
  );
}
