import { z } from 'zod';

export const MAX_PAGINATION_PAGE_SIZE = 512;

export const paginationOptionsSchema = z
  .object({
    page_index: z.number().int().nonnegative(),
    page_size: z.number().int().positive().max(MAX_PAGINATION_PAGE_SIZE),
  })
  .strict();

export type PaginationOptions = z.infer<typeof paginationOptionsSchema>;
