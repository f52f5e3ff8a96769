import type { PaginationOptions } from '@quorvane/common';
import { describe, expect, it, vi } from 'vitest';
import { BatchDownloader } from './BatchDownloader';

type Scan = { scan_id: string; _id?: string; fullName?: string; n?: number };

function pagedServer(items: Scan[]) {
  return vi.fn(async ({ page_index, page_size }: PaginationOptions) =>
    items.slice(page_index * page_size, (page_index + 1) * page_size),
  );
}

const range = (count: number, from = 0): Scan[] =>
  Array.from({ length: count }, (_, i) => ({ scan_id: `s${from + i}`, _id: `mongo${from + i}` }));

describe('BatchDownloader.loadAll', () => {
  it('pages until a page brings nothing new: 300 items in pages of 256 take three requests', async () => {
    const loadBatch = pagedServer(range(300));
    const all = await new BatchDownloader({ loadBatch, batch_size: 256, item_unique_id_property: 'scan_id' }).loadAll();
    expect(all.size).toBe(300);
    expect(loadBatch.mock.calls.map(([options]) => options)).toEqual([
      { page_index: 0, page_size: 256 },
      { page_index: 1, page_size: 256 },
      { page_index: 2, page_size: 256 },
    ]);
  });

  it('stops after two requests when the server ignores paging', async () => {
    const loadBatch = vi.fn(async () => range(10));
    const all = await new BatchDownloader({ loadBatch, item_unique_id_property: 'scan_id' }).loadAll();
    expect(loadBatch).toHaveBeenCalledTimes(2);
    expect([...all.keys()]).toEqual(range(10).map((item) => item.scan_id));
  });

  it('stops at a page of known ids even if a later page would bring new ones', async () => {
    const pages = [range(2), range(2), range(2, 5)];
    const loadBatch = vi.fn(async ({ page_index }: PaginationOptions) => pages[page_index] ?? []);
    const all = await new BatchDownloader({ loadBatch, batch_size: 2, item_unique_id_property: 'scan_id' }).loadAll();
    expect(all.size).toBe(2);
    expect(loadBatch).toHaveBeenCalledTimes(2);
  });

  it('uses 256 when the batch size is not a number', async () => {
    const loadBatch = pagedServer([]);
    await new BatchDownloader({ loadBatch, batch_size: '100' as unknown as number, item_unique_id_property: 'scan_id' }).loadAll();
    expect(loadBatch).toHaveBeenCalledWith({ page_index: 0, page_size: 256 });
  });

  it('drops _id unless it is the id field, applies the transform, and lets a repeated id replace in place', async () => {
    const loadBatch = pagedServer([
      { scan_id: 'a', _id: 'x', fullName: 'Ann', n: 1 },
      { scan_id: 'b', _id: 'y', fullName: 'Bob', n: 2 },
      { scan_id: 'a', _id: 'z', fullName: 'Ann', n: 3 },
    ]);
    const transform = ({ fullName: _dropped, ...rest }: Scan) => rest;
    const all = await new BatchDownloader({ loadBatch, batch_size: 10, item_unique_id_property: 'scan_id', transform }).loadAll();
    expect([...all.entries()]).toEqual([
      ['a', { scan_id: 'a', n: 3 }],
      ['b', { scan_id: 'b', n: 2 }],
    ]);

    const keepsId = await new BatchDownloader({
      loadBatch: pagedServer([{ scan_id: 'a', _id: 'x' }]),
      batch_size: 10,
      item_unique_id_property: '_id',
    }).loadAll();
    expect(keepsId.get('x')).toEqual({ scan_id: 'a', _id: 'x' });
  });

  it('fails on an item without its id field, naming page and row, and on a failed page', async () => {
    const pages: Scan[][] = [range(2), [{ scan_id: 's9' }, { _id: 'q' } as Scan]];
    const loadBatch = vi.fn(async ({ page_index }: PaginationOptions) => pages[page_index] ?? []);
    await expect(new BatchDownloader({ loadBatch, batch_size: 2, item_unique_id_property: 'scan_id' }).loadAll()).rejects.toThrow(
      'Missing unique item ID property in batch 1, row 1!',
    );

    const undefinedId = await new BatchDownloader({
      loadBatch: pagedServer([{ scan_id: undefined as unknown as string }]),
      batch_size: 5,
      item_unique_id_property: 'scan_id',
    }).loadAll();
    expect(undefinedId.size).toBe(1);

    const failure = new Error('Error acquiring access token for tRPC client');
    const failing = vi.fn(async () => Promise.reject(failure));
    await expect(new BatchDownloader({ loadBatch: failing, item_unique_id_property: 'scan_id' }).loadAll()).rejects.toBe(failure);
  });
});
