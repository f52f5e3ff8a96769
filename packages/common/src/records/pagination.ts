import { z } from 'zod';

export const MAX_PAGINATION_PAGE_SIZE = 512;
/**
 * The last page that can be asked for: any page's first row (index x size)
 * stays a whole number a database and JSON hold exactly. 1e300 counts as an
 * integer, and as an offset it breaks the query.
 */
export const MAX_PAGINATION_PAGE_INDEX = 2 ** 31 - 1;

export const paginationOptionsSchema = z
  .object({
    page_index: z.number().int().nonnegative().max(MAX_PAGINATION_PAGE_INDEX),
    page_size: z.number().int().positive().max(MAX_PAGINATION_PAGE_SIZE),
  })
  .strict();

export type PaginationOptions = z.infer<typeof paginationOptionsSchema>;
