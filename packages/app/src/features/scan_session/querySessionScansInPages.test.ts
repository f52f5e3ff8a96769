import { describe, expect, it, vi } from 'vitest';
import { querySessionScansInPages } from './querySessionScansInPages';

const scan = (n: number) => ({ scan_id: `scan-${n}` }) as never;
const idsOf = (scans: unknown[]) => scans.map((s) => (s as { scan_id: string }).scan_id);
const ids = (from: number, count: number) => Array.from({ length: count }, (_, i) => `scan-${from + i}`);

interface Call {
  page_index: number;
  page_size: number;
  noBatch: boolean;
  signal: AbortSignal | undefined;
}

/** A server answering at once; `addedDuringRead` is put in front of the list once the first page has been read. */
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

/**
 * A server that holds every answer until the test lets it go, so the test
 * sees which pages are asked for at once. `failing` pages answer with an error.
 */
function heldServer(count: number, failing: number[] = []) {
  const calls: Call[] = [];
  const waiting = new Map<number, () => void>();
  let inFlight = 0;
  let mostInFlight = 0;
  const query = vi.fn(
    (
      { pagination }: { pagination: { page_index: number; page_size: number } },
      options: { context?: { noBatch?: boolean }; signal?: AbortSignal },
    ) => {
      const { page_index, page_size } = pagination;
      calls.push({ page_index, page_size, noBatch: options.context?.noBatch === true, signal: options.signal });
      inFlight++;
      mostInFlight = Math.max(mostInFlight, inFlight);
      return new Promise<unknown[]>((resolve, reject) => {
        waiting.set(page_index, () => {
          inFlight--;
          waiting.delete(page_index);
          if (failing.includes(page_index)) reject(new Error(`page ${page_index} failed`));
          else resolve(Array.from({ length: Math.max(0, Math.min(page_size, count - page_index * page_size)) }, (_, i) => scan(page_index * page_size + i)));
        });
      });
    },
  );
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    client: { scans: { query: { query } } } as never,
    calls,
    asked: () => calls.map((call) => call.page_index),
    waitingFor: () => [...waiting.keys()].sort((a, b) => a - b),
    mostInFlight: () => mostInFlight,
    /** Answers the pages named, in that order, and lets the reader ask for more. */
    async answer(...pages: number[]) {
      for (const page of pages) {
        const release = waiting.get(page);
        if (!release) throw new Error(`page ${page} was not asked for`);
        release();
      }
      await settle();
    },
  };
}

describe("reading a session's scans in pages", () => {
  it.each([
    [0, [0]],
    [99, [0]],
    [100, [0, 1]],
    [250, [0, 1, 2]],
  ])('reads %i scans from pages %j (and never past the first short page known)', async (count, pages) => {
    const { client, query } = serverHolding(count);
    const scans = await querySessionScansInPages(client, 'session', { page_size: 100 });
    expect(idsOf(scans)).toEqual(ids(0, count));
    const asked = query.mock.calls.map(([input]) => input.pagination.page_index);
    expect(asked.slice(0, pages.length)).toEqual(pages);
    expect(query.mock.calls[0]![0]).toEqual({ type: 'session', session_id: 'session', pagination: { page_index: 0, page_size: 100 } });
  });

  it('keeps a scan that shows on two pages once', async () => {
    const { client } = serverHolding(150, 999);
    const scans = await querySessionScansInPages(client, 'session', { page_size: 100 });
    expect(new Set(idsOf(scans)).size).toBe(scans.length);
    expect(scans).toHaveLength(150);
  });

  it('asks for the first page alone, in the batch of the same tick, then for the next pages side by side, each in a request of its own', async () => {
    const server = heldServer(1_000);
    const reading = querySessionScansInPages(server.client, 'session', { page_size: 25, pages_in_flight: 6 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(server.asked()).toEqual([0]);
    expect(server.calls[0]!.noBatch).toBe(false);

    await server.answer(0);
    expect(server.waitingFor()).toEqual([1, 2, 3, 4, 5, 6]);
    expect(server.calls.slice(1).every((call) => call.noBatch)).toBe(true);
    // Each answer lets one more page go, never more than six at once.
    await server.answer(3);
    expect(server.waitingFor()).toEqual([1, 2, 4, 5, 6, 7]);
    while (server.waitingFor().length > 0) await server.answer(server.waitingFor()[0]!);
    const scans = await reading;
    expect(idsOf(scans)).toEqual(ids(0, 1_000));
    expect(server.mostInFlight()).toBe(6);
    // Page 40 came back empty; the five asked for while it travelled were the last.
    expect(Math.max(...server.asked())).toBe(45);
  });

  it('keeps the pages in their order whatever order the answers arrive in', async () => {
    const server = heldServer(160);
    const reading = querySessionScansInPages(server.client, 'session', { page_size: 25, pages_in_flight: 6 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    await server.answer(0);
    await server.answer(6, 5, 4, 3, 2, 1);
    // Page 6 (10 scans) was short: nothing after it is asked for.
    expect(server.waitingFor()).toEqual([]);
    expect(idsOf(await reading)).toEqual(ids(0, 160));
    expect(Math.max(...server.asked())).toBe(6);
  });

  it('fails the whole read when one page fails, asks for no page after, and calls off those still travelling', async () => {
    const server = heldServer(1_000, [3]);
    const reading = querySessionScansInPages(server.client, 'session', { page_size: 25, pages_in_flight: 6 });
    const outcome = reading.then(() => 'read', (error: Error) => error.message);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await server.answer(0);
    await server.answer(1, 3);
    expect(await outcome).toBe('page 3 failed');
    const askedBefore = server.asked().length;
    const travelling = server.calls.filter((call) => server.waitingFor().includes(call.page_index));
    expect(travelling.length).toBeGreaterThan(0);
    expect(travelling.every((call) => call.signal?.aborted === true)).toBe(true);
    await server.answer(...server.waitingFor());
    expect(server.asked()).toHaveLength(askedBefore);
  });

  it('fails when the first page fails, asking for no other', async () => {
    const server = heldServer(1_000, [0]);
    const outcome = querySessionScansInPages(server.client, 'session').then(() => 'read', (error: Error) => error.message);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await server.answer(0);
    expect(await outcome).toBe('page 0 failed');
    expect(server.asked()).toEqual([0]);
  });
});
