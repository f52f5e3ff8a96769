import { describe, expect, it, vi } from 'vitest';
import { querySessionScansInPages } from './querySessionScansInPages';

const scan = (n: number) => ({ scan_id: `scan-${n}` }) as never;

function serverHolding(count: number, addedDuringRead?: number) {
  let held = Array.from({ length: count }, (_, n) => scan(n));
  const query = vi.fn(async ({ pagination }: { pagination: { page_index: number; page_size: number } }) => {
    const page = held.slice(pagination.page_index * pagination.page_size, (pagination.page_index + 1) * pagination.page_size);
    // A scan added at the front after the first page shifts the later pages by one.
    if (addedDuringRead !== undefined && pagination.page_index === 0) held = [scan(addedDuringRead), ...held];
    return page;
  });
  return { client: { scans: { query: { query } } } as never, query };
}

describe('reading a session\'s scans in pages', () => {
  it.each([
    [0, 1],
    [99, 1],
    [100, 2],
    [250, 3],
  ])('reads %i scans in %i calls', async (count, calls) => {
    const { client, query } = serverHolding(count);
    const scans = await querySessionScansInPages(client, 'session', 100);
    expect(scans).toHaveLength(count);
    expect(query).toHaveBeenCalledTimes(calls);
    expect(query.mock.calls[0][0]).toEqual({ type: 'session', session_id: 'session', pagination: { page_index: 0, page_size: 100 } });
  });

  it('keeps a scan that shows on two pages once', async () => {
    const { client } = serverHolding(150, 999);
    const scans = await querySessionScansInPages(client, 'session', 100);
    expect(new Set(scans.map((s) => (s as { scan_id: string }).scan_id)).size).toBe(scans.length);
    expect(scans).toHaveLength(150);
  });
});
