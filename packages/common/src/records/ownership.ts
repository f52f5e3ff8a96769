import { z } from 'zod';
import { uuidSchema } from './primitives';

/** A global template, or a record owned by one clinic. */
export const ownershipSchema = z.union([
  z.object({ global: z.literal(true) }).strict(),
  z.object({ clinic_id: uuidSchema }).strict(),
]);

export type OwnershipDefinition = z.infer<typeof ownershipSchema>;
