import { shallowEqual } from 'react-redux';
import { Icon } from '../../design/icons/Icon';
import { useAppSelector } from '../../store/hooks';
import { selectScanSession, useShouldStartNewScans } from './scanSessionAccessors';
import { useSessionOutages } from './sessionOutages';

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** What waits for the server, in words: "3 scans and 1 tag". */
export function waitingWork(scans: number, tags: number): string {
  const parts = [];
  if (scans > 0) parts.push(counted(scans, 'scan', 'scans'));
  if (tags > 0) parts.push(counted(tags, 'tag', 'tags'));
  return parts.join(' and ');
}

export function serverAwayText(scans: number, tags: number): string {
  const waiting = waitingWork(scans, tags);
  if (waiting === '') return 'The server is not answering. Scans taken now are kept here and sent when it answers again.';
  return `The server is not answering. ${waiting} ${scans + tags === 1 ? 'is' : 'are'} kept here and will be sent when it answers again.`;
}

export const DEVICE_MISSING_TEXT = 'The Kestrin device is not connected. Plug it in and turn it on: scanning goes on by itself once it is found.';

const useWaitingCounts = () =>
  useAppSelector((state) => {
    const slice = selectScanSession(state);
    return { scans: slice.unuploaded_scan_refs.filter((ref) => ref.uploaded !== true).length, tags: slice.unuploaded_tags.length };
  }, shallowEqual);

/**
 * One lasting line for each outage of the open session, for as long as it
 * lasts: the loops tell its beginning once with a toast, and this line keeps
 * saying what waits until the server or the device answers again.
 */
export function SessionOutageStatusLine() {
  const { serverAway, deviceMissing } = useSessionOutages();
  const scanning = useShouldStartNewScans();
  const { scans, tags } = useWaitingCounts();
  const lines: { key: string; text: string }[] = [];
  if (serverAway) lines.push({ key: 'server', text: serverAwayText(scans, tags) });
  // Without live scanning nothing looks for the device, so nothing could say it is back.
  if (deviceMissing && scanning) lines.push({ key: 'device', text: DEVICE_MISSING_TEXT });
  return (
    <div role="status" aria-label="Session status" className="flex flex-col">
      {lines.map((line) => (
        <p
          key={line.key}
          data-outage={line.key}
          className="m-0 flex flex-row items-center gap-2 border-b border-[#EAB308] bg-[#FEF9C3] px-4 py-2 text-[14px] text-black"
        >
          <Icon name="warning-outline" size={20} color="black" />
          <span>{line.text}</span>
        </p>
      ))}
    </div>
  );
}
