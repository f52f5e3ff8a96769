import type { PaginationOptions } from '@quorvane/common';
import { getBuildSetting } from '../../utils/buildSettings';

export const DEFAULT_BATCH_SIZE = 256;

export interface BatchDownloaderConstructorOptions<IdProperty extends string, Item extends { [K in IdProperty]?: unknown }> {
  loadBatch: (pagination: PaginationOptions) => Promise<Item[]>;
  /** Page size; 256 unless a number is given. */
  batch_size?: number;
  item_unique_id_property: IdProperty;
  transform?: (item: Item) => Partial<Item>;
}

/**
 * Loads a whole paged list into a map keyed by each item's id. The list
 * procedures may ignore paging, so the download stops at the first page that
 * brings no id it has not seen.
 */
export class BatchDownloader<IdProperty extends string, Item extends { [K in IdProperty]?: unknown }> {
  private readonly loadBatch: BatchDownloaderConstructorOptions<IdProperty, Item>['loadBatch'];
  private readonly batchSize: number;
  private readonly idProperty: IdProperty;
  private readonly transform?: (item: Item) => Partial<Item>;

  constructor(options: BatchDownloaderConstructorOptions<IdProperty, Item>) {
    this.loadBatch = options.loadBatch;
    this.batchSize = typeof options.batch_size === 'number' ? options.batch_size : DEFAULT_BATCH_SIZE;
    this.idProperty = options.item_unique_id_property;
    this.transform = options.transform;
    if (getBuildSetting('NODE_ENV') === 'development') console.log('Initialized batch downloader!');
  }

  async loadAll(): Promise<Map<string, Partial<Item>>> {
    const items = new Map<string, Partial<Item>>();
    let pageIndex = -1;
    let newIds: number;
    do {
      pageIndex += 1;
      newIds = 0;
      const page = await this.loadBatch({ page_index: pageIndex, page_size: this.batchSize });
      page.forEach((item, row) => {
        if (!Object.prototype.hasOwnProperty.call(item, this.idProperty)) {
          throw new Error(`Missing unique item ID property in batch ${pageIndex}, row ${row}!`);
        }
        const id = String(item[this.idProperty]);
        if (!items.has(id)) newIds += 1;
        const copy: Record<string, unknown> = { ...item };
        if (this.idProperty !== '_id') delete copy._id;
        items.set(id, this.transform ? this.transform(copy as Item) : (copy as Partial<Item>));
      });
    } while (newIds > 0);
    return items;
  }
}
