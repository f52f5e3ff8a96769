import type { UploadedScan } from '@quorvane/common';
import type { QuorvaneProcedureProxy } from '@quorvane/trpc-client';

/** Scans per answer: about 300 kB of JSON, which the page decodes and parses in one short task. */
export const SESSION_SCANS_PAGE_SIZE = 25;

/**
 * Pages asked for at once after the first. A browser keeps about six
 * connections open to one server, so more would only wait in its queue.
 */
export const SESSION_SCANS_PAGES_IN_FLIGHT = 6;

export interface SessionScanPagesOptions {
  page_size?: number;
  pages_in_flight?: number;
  /** Each page's scans as it arrives (in any order), e.g. to start work on them while the others travel. */
  onPage?: (scans: readonly UploadedScan[]) => void;
}

/**
 * Every scan of a session, read a page at a time. One answer holding a
 * thousand scans is ten megabytes of JSON that the page's thread reads in a
 * single task of a few hundred milliseconds; pages keep each read short.
 *
 * The first page travels with whatever else is asked for in the same tick
 * (the loader's other reads), so a short session costs no request of its
 * own. Once it comes back full, the following pages are asked for side by
 * side, each in a request of its own (in one batch they would come back as
 * one long answer again), at most `pages_in_flight` at a time: a long session
 * then waits on a few round trips rather than one per page. No page is asked
 * for past the first short one known. The scans are kept in page order,
 * whatever order the answers arrive in, up to the first short page. A scan
 * seen twice, because one was added while the pages were read, is kept once.
 * A page that fails fails the whole read: no further page is asked for, and
 * those still travelling are called off.
 */
export async function querySessionScansInPages(
  client: Pick<QuorvaneProcedureProxy, 'scans'>,
  session_id: string,
  { page_size = SESSION_SCANS_PAGE_SIZE, pages_in_flight = SESSION_SCANS_PAGES_IN_FLIGHT, onPage }: SessionScanPagesOptions = {},
): Promise<UploadedScan[]> {
  const ask = (page_index: number, separately: boolean, signal?: AbortSignal) =>
    client.scans.query.query(
      { type: 'session', session_id, pagination: { page_index, page_size } },
      { context: { requiredScopes: ['read:scan'], ...(separately && { noBatch: true }) }, ...(signal && { signal }) },
    );

  const pages: UploadedScan[][] = [await ask(0, false)];
  onPage?.(pages[0]!);
  // The index of the first short page known so far.
  let last = pages[0]!.length < page_size ? 0 : Number.POSITIVE_INFINITY;
  let next = 1;
  let failed = false;
  // One controller per request: the client's links listen on the signal they are given and keep listening.
  const travelling = new Set<AbortController>();
  const readPages = async () => {
    while (!failed && next <= last) {
      const page_index = next++;
      const request = new AbortController();
      travelling.add(request);
      let page: UploadedScan[];
      try {
        page = await ask(page_index, true, request.signal);
      } catch (error) {
        if (!failed) {
          failed = true;
          for (const other of travelling) if (other !== request) other.abort();
        }
        throw error;
      } finally {
        travelling.delete(request);
      }
      pages[page_index] = page;
      if (page.length < page_size) last = Math.min(last, page_index);
      onPage?.(page);
    }
  };
  if (last > 0) {
    await Promise.all(Array.from({ length: Math.max(1, pages_in_flight) }, readPages));
  }

  const scans: UploadedScan[] = [];
  const seen = new Set<string>();
  for (let page_index = 0; page_index <= last; page_index++) {
    for (const scan of pages[page_index]!) {
      // Rows are checked by the caller; one without an id is passed on for it to count.
      const id: unknown = typeof scan === 'object' && scan !== null ? (scan as { scan_id?: unknown }).scan_id : undefined;
      if (typeof id === 'string') {
        if (seen.has(id)) continue;
        seen.add(id);
      }
      scans.push(scan);
    }
  }
  return scans;
}
