import { z } from 'zod';
import type { AnyProcedure, AnyRouter } from '@trpc/server';
import {
  procedureCatalogue,
  procedurePaths,
  type ProcedureDefinition,
  type ProcedurePath,
} from '@quorvane/trpc-client';
import { zonesGroupDefinitionSchema } from '@quorvane/common';
import { assessmentsAndBiometricsHandlers } from './procedures/assessments_and_biometrics';
import type { ProcedureHandler, ProcedureHandlers } from './procedures/handler';
import { scanningHandlers } from './procedures/scanning';
import { usersAndClinicsHandlers } from './procedures/users_and_clinics';
import { zonesAndInferenceHandlers } from './procedures/zones_and_inference';
import { authedProcedure, requireAccessBeforeInput, requireCatalogueScopes, router, type AuthedContext } from './trpc';

const handlers: ProcedureHandlers = {
  ...usersAndClinicsHandlers,
  ...assessmentsAndBiometricsHandlers,
  ...scanningHandlers,
  ...zonesAndInferenceHandlers,
};

/**
 * A zones group must not be dated in the future, and the client's clock may
 * run ahead of ours: its times are held to our clock before the shared schema
 * checks them, and the handler then stamps the update time itself.
 */
function zonesGroupWithServerTimes(now: () => number) {
  return z.preprocess((value) => {
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return value;
    const group = value as Record<string, unknown>;
    const current = now();
    const created = typeof group.created_at === 'number' ? Math.min(group.created_at, current) : group.created_at;
    return { ...group, created_at: created, updated_at: current };
  }, zonesGroupDefinitionSchema);
}

function inputSchemaFor(path: ProcedurePath, now: () => number): z.ZodTypeAny {
  if (path === 'zones.save') return zonesGroupWithServerTimes(now);
  return (procedureCatalogue[path] as ProcedureDefinition).input;
}

function reasonsOf(error: z.ZodError): string {
  return error.issues.map((issue) => `${issue.path.join('.') || '(record)'}: ${issue.message}`).join('; ');
}

/**
 * A record stored before today's rules may fail them. An answer never drops
 * it in silence, nor fails as a whole for its sake: a list passes every row on
 * as stored, and a single read the record, each logged, and the reader, which
 * checks what it is given, shows what it can and says what it could not show.
 * A mutation answers only what it has just stored, under today's rules.
 */
function answerSchemaFor(path: ProcedurePath, definition: ProcedureDefinition): z.ZodTypeAny {
  const output = definition.output;
  if (definition.kind === 'mutation') return output;
  if (output instanceof z.ZodArray) {
    const rowSchema = output.element as z.ZodTypeAny;
    return z.array(z.unknown()).transform((rows) => {
      rows.forEach((row, index) => {
        const checked = rowSchema.safeParse(row);
        if (!checked.success) console.warn(`[api] ${path}: row ${index} does not pass the answer's rules (${reasonsOf(checked.error)}); passed on as stored`);
      });
      return rows;
    });
  }
  return z.unknown().transform((record) => {
    const checked = output.safeParse(record);
    if (checked.success) return checked.data as unknown;
    console.warn(`[api] ${path}: the record does not pass the answer's rules (${reasonsOf(checked.error)}); passed on as stored`);
    return record;
  });
}

function buildProcedure(path: ProcedurePath, now: () => number): AnyProcedure {
  const definition: ProcedureDefinition = procedureCatalogue[path];
  const handler = handlers[path] as ProcedureHandler<ProcedurePath>;
  const procedure = authedProcedure
    .use(requireAccessBeforeInput(path))
    .input(inputSchemaFor(path, now))
    .use(requireCatalogueScopes(path))
    .output(answerSchemaFor(path, definition));
  const resolve = ({ ctx, input }: { ctx: unknown; input: unknown }) =>
    handler(ctx as AuthedContext, input as never);
  return definition.kind === 'query' ? procedure.query(resolve) : procedure.mutation(resolve);
}

type ProcedureTree = { [segment: string]: ProcedureTree | AnyProcedure };

function toRouter(tree: ProcedureTree): AnyRouter {
  const entries = Object.entries(tree).map(([segment, node]) => [
    segment,
    typeof node === 'function' ? node : toRouter(node as ProcedureTree),
  ]);
  return router(Object.fromEntries(entries));
}

/** The router of every procedure of the catalogue, nested by the segments of its path. */
export function createApiRouter(now: () => number): AnyRouter {
  const tree: ProcedureTree = {};
  for (const path of procedurePaths) {
    const segments = path.split('.');
    let node = tree;
    for (const segment of segments.slice(0, -1)) node = (node[segment] ??= {}) as ProcedureTree;
    node[segments[segments.length - 1]] = buildProcedure(path, now);
  }
  return toRouter(tree);
}
