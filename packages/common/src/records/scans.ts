import { z } from 'zod';
import { dataMatrixSchema, SCAN_LIMITS } from '../data_matrix/schema';
import { paginationOptionsSchema } from './pagination';
import { timeSchema, uuidSchema } from './primitives';
import { boundedText, TEXT_LIMITS } from './text';

export const MEASUREMENT_TIME_AHEAD_MESSAGE = 'A scan cannot be measured over a day from now';

export const uploadScanInputSchema = z.object({
  data: dataMatrixSchema,
  // As its samples' times: a scan filed in the future would stay the newest of its session.
  measurement_time: timeSchema
    .refine((time) => time <= Date.now() + SCAN_LIMITS.maxSpanMs, MEASUREMENT_TIME_AHEAD_MESSAGE)
    .optional(),
  uploaded_at: timeSchema.optional(),
  patient_id: uuidSchema,
  clinic_id: uuidSchema.optional(),
  user_id: uuidSchema.optional(),
  scan_id: uuidSchema.optional(),
  session_id: uuidSchema.optional(),
  legacy: z.boolean().optional(),
});

export type UploadScanInput = z.infer<typeof uploadScanInputSchema>;

export const uploadedScanSchema = uploadScanInputSchema
  .extend({
    uploaded_at: timeSchema,
    scan_id: uuidSchema,
    user_id: uuidSchema,
  })
  .strict();

export type UploadedScan = z.infer<typeof uploadedScanSchema>;

export const uploadScanOutputSchema = z
  .object({
    scan_id: uuidSchema,
    uploaded_at: timeSchema,
  })
  .strict();

export type UploadScanOutput = z.infer<typeof uploadScanOutputSchema>;

export const queryUploadedScansSchema = z.union([
  z
    .object({
      type: z.literal('patient'),
      patient_id: uuidSchema,
      clinic_id: uuidSchema,
      pagination: paginationOptionsSchema.optional(),
    })
    .strict(),
  z
    .object({
      type: z.literal('clinic'),
      clinic_id: uuidSchema,
      pagination: paginationOptionsSchema.optional(),
    })
    .strict(),
  z.object({ type: z.literal('exact'), scan_id: uuidSchema }).strict(),
  z
    .object({
      type: z.literal('session'),
      session_id: uuidSchema,
      pagination: paginationOptionsSchema.optional(),
    })
    .strict(),
  z
    .object({ type: z.literal('all'), pagination: paginationOptionsSchema.optional() })
    .strict(),
]);

export type QueryUploadedScans = z.infer<typeof queryUploadedScansSchema>;

export const scanSessionSchema = z
  .object({
    session_id: uuidSchema,
    created_at: timeSchema,
    user_id: uuidSchema,
    patient_id: uuidSchema,
    clinic_id: uuidSchema.optional(),
    assessment_id: uuidSchema.optional(),
  })
  .strict();

export type ScanSession = z.infer<typeof scanSessionSchema>;

export const SESSION_NOTES_TOO_LONG_MESSAGE = `Notes must be at most ${TEXT_LIMITS.sessionNotes} characters long`;

/** A session's notes: the form and the server hold them to the same limit. */
export const sessionNotesSchema = boundedText(TEXT_LIMITS.sessionNotes, SESSION_NOTES_TOO_LONG_MESSAGE);
