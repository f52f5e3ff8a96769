import type { UploadedScan } from '@quorvane/common';
import type { QuorvaneProcedureProxy } from '@quorvane/trpc-client';

/** Scans per answer: about 300 kB of JSON, which the page decodes and parses in one short task. */
export const SESSION_SCANS_PAGE_SIZE = 25;

/**
 * Every scan of a session, read a page at a time. One answer holding a
 * thousand scans is ten megabytes of JSON that the page's thread reads in a
 * single task of a few hundred milliseconds; pages keep each read short.
 * Pages are asked for one after another (parallel calls would be batched into
 * one answer again) until a page comes back short. A scan seen twice, because
 * one was added while the pages were read, is kept once.
 */
export async function querySessionScansInPages(
  client: Pick<QuorvaneProcedureProxy, 'scans'>,
  session_id: string,
  page_size = SESSION_SCANS_PAGE_SIZE,
): Promise<UploadedScan[]> {
  const scans: UploadedScan[] = [];
  const seen = new Set<string>();
  for (let page_index = 0; ; page_index++) {
    const page = await client.scans.query.query(
      { type: 'session', session_id, pagination: { page_index, page_size } },
      { context: { requiredScopes: ['read:scan'] } },
    );
    for (const scan of page) {
      // Rows are checked by the caller; one without an id is passed on for it to count.
      const id: unknown = typeof scan === 'object' && scan !== null ? (scan as { scan_id?: unknown }).scan_id : undefined;
      if (typeof id === 'string') {
        if (seen.has(id)) continue;
        seen.add(id);
      }
      scans.push(scan);
    }
    if (page.length < page_size) return scans;
  }
}
