import { scanSessionActions } from './scanSessionManagerSlice';
import { reportError } from './reportError';
import type { TagUploadLoopInput } from './loopTypes';
import { UPLOAD_CALL_TIME_LIMIT_MS, refusalReason, withTimeLimit } from './uploadFailures';

export const tagRefusedMessage = (reason: string) => `The server refused a tag; it was set aside: ${reason}`;

/**
 * One tick of the tag upload loop: sends the oldest queued tag. A tag the
 * server refuses for good is set aside, so it holds up no other tag.
 */
export async function scanSessionTagUploadManager<Auth>(input: TagUploadLoopInput<Auth>): Promise<void> {
  if (input.unuploaded_tags.length === 0) return;
  const tag = input.unuploaded_tags[0];
  if (!tag) throw new Error('Tag to upload missing');
  const { scan_id, session_id, assessment_id, tag_name, scan_tag_ref_id, tag_time } = tag;
  if (!scan_id || !session_id || !assessment_id || !tag_name || !scan_tag_ref_id || tag_time == null) {
    throw new Error('Missing tag upload data');
  }

  const { trpc } = input;
  if (!trpc.initialized) throw new Error("tRPC not initialized; can't upload tag");
  trpc.setAuth(input.auth);

  try {
    await withTimeLimit(
      trpc.getClient().scan_tags.tag_scan.mutate({ scan_id, session_id, assessment_id, tag_name, scan_tag_ref_id, tag_time }),
      UPLOAD_CALL_TIME_LIMIT_MS,
      `The upload of tag ${scan_tag_ref_id}`,
    );
  } catch (failure) {
    console.error(`Failed to upload tag ${scan_tag_ref_id}`, failure);
    reportError(failure);
    const reason = refusalReason(failure);
    if (reason !== undefined) {
      input.outages?.serverAnswered();
      input.dispatch(scanSessionActions.setTagRefused({ scan_tag_ref_id, reason }));
      input.createToast({ message: tagRefusedMessage(reason), variant: 'failure' });
      return;
    }
    // While the server is away the tag waits with the scans; the outage is told once.
    if (!input.outages || input.outages.serverUnanswered('tags')) input.createToast({ message: 'Failed to upload tag', variant: 'failure' });
    return;
  }
  input.outages?.serverAnswered();

  try {
    input.dispatch(scanSessionActions.setTagUploaded(scan_tag_ref_id));
  } catch (failure) {
    // The server holds the tag now. Its scan is not listed in the open session
    // (the tag was left from an earlier one), so it only leaves the queue;
    // keeping it would send it again at every tick.
    console.error(`Uploaded tag ${scan_tag_ref_id} could not be added to its scan`, failure);
    reportError(failure);
    try {
      input.dispatch(scanSessionActions.discardAcceptedTag(scan_tag_ref_id));
    } catch {
      // already gone from the queue
    }
  }
}
