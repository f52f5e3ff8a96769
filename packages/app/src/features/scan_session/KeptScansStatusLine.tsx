import { Icon } from '../../design/icons/Icon';
import { isNativeAppEnv } from '../../utils/appEnv';
import { useKeptScansStatus, type KeptScansState } from './keptScansStatus';

const scans = (n: number) => `${n} ${n === 1 ? 'scan' : 'scans'}`;

/** The lines that hold now, in words; empty when all is well. */
export function keptScansStatusLines(state: KeptScansState): { key: string; text: string }[] {
  const lines: { key: string; text: string }[] = [];
  const notSaved = state.notSaved.size;
  if (notSaved > 0) {
    lines.push({
      key: 'not-saved',
      text: `${scans(notSaved)} could not be saved on this computer and ${notSaved === 1 ? 'exists' : 'exist'} only in this window until uploaded. Saving is tried again; keep Quorvane open.`,
    });
  }
  if (state.serverAway && state.waitingFromEarlier > 0) {
    const n = state.waitingFromEarlier;
    lines.push({
      key: 'waiting',
      text: `The server is not answering. ${scans(n)} kept on this computer ${n === 1 ? 'waits' : 'wait'} and will be sent when it answers again.`,
    });
  }
  if (state.ofOtherUsers > 0) {
    const n = state.ofOtherUsers;
    lines.push({
      key: 'other-users',
      text: `${scans(n)} taken by another user ${n === 1 ? 'is' : 'are'} waiting on this computer; ${n === 1 ? 'it is' : 'they are'} sent when that user signs in.`,
    });
  }
  return lines;
}

/** Desktop only: what is kept on this computer and what is not, on every page while it holds. */
export function KeptScansStatusLine() {
  const state = useKeptScansStatus();
  if (!isNativeAppEnv()) return null;
  const lines = keptScansStatusLines(state);
  return (
    <div role="status" aria-label="Scans kept on this computer" className="flex w-full flex-col">
      {lines.map((line) => (
        <p
          key={line.key}
          data-kept-scans={line.key}
          className="m-0 flex flex-row items-center gap-2 border-b border-[#EAB308] bg-[#FEF9C3] px-4 py-2 text-[14px] text-black"
        >
          <Icon name="warning-outline" size={20} color="black" />
          <span>{line.text}</span>
        </p>
      ))}
    </div>
  );
}
