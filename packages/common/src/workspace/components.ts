import { z } from 'zod';
import { choiceSchema, uuidSchema } from '../records/primitives';
import { boundedText, TEXT_LIMITS } from '../records/text';
import { boundedList } from '../records/treeBounds';
import { dataMatrixViewOptionsSchema } from './dataMatrixView';

export const SCAN_SESSION_COMPONENT_IDS = [
  'SELECT_COMPONENT',
  'ZONES_EQUATION_GRAPH',
  'SESSION_SCANS_TABLE',
  'BODY_3D_VIEW',
  'ORGAN_VALUE_CHART',
  'ORGAN_VALUE_PIE',
  'SCAN_DATAMATRIX',
  'SESSION_NOTES',
  'BIOMETRICS_UPLOAD_FORM',
  'SESSION_CONTROLS',
  'SESSION_STATISTICS',
  'ZONE_HEATMAPS',
  'HISTOGRAM',
  'SCAN_BALANCE',
  'SESSION_BALANCE',
  'BIOLOGICAL_AGE_INFERENCE_COMPONENT',
] as const;

export type QuorvaneScanSessionComponentID = (typeof SCAN_SESSION_COMPONENT_IDS)[number];

export const validScanSessionComponentIdSchema = choiceSchema(SCAN_SESSION_COMPONENT_IDS);

export const SESSION_STATISTICS_KEYS = [
  'session_id',
  'patient_name',
  'assessment_details',
  'num_scans',
  'selected_scan',
  'scan_progress',
  'currently_running',
  'selected_scan_mean',
  'selected_scan_min',
  'selected_scan_max',
  'selected_scan_variance',
  'selected_scan_std_dev',
] as const;

export type SessionStatisticsCatalogKey = (typeof SESSION_STATISTICS_KEYS)[number];

export const sessionStatisticTypeIdSchema = choiceSchema(SESSION_STATISTICS_KEYS);

export const replaceViewFormSchema = z
  .object({ component: validScanSessionComponentIdSchema.optional() })
  .strict();

export const scanSessionGraphOptionsFormSchema = z
  .object({ graph_view_mode: boundedText(TEXT_LIMITS.viewMode).optional() })
  .strict();

export const sessionStatisticsOptionsSchema = z
  .object({
    visible_session_statistics: boundedList(
      64,
      'A statistics tile may list at most 64 statistics',
      z.array(sessionStatisticTypeIdSchema),
    ),
  })
  .strict();

export const zonesGroupComponentOptionsSchema = z
  .object({ zones_group_id: uuidSchema.optional() })
  .strict();

export const noComponentOptionsSchema = z.object({}).strict();

export const QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG = [
  { id: 'SELECT_COMPONENT', props_schema: replaceViewFormSchema },
  { id: 'ZONES_EQUATION_GRAPH', props_schema: scanSessionGraphOptionsFormSchema },
  { id: 'SESSION_SCANS_TABLE', props_schema: noComponentOptionsSchema },
  { id: 'BODY_3D_VIEW', props_schema: noComponentOptionsSchema },
  { id: 'ORGAN_VALUE_CHART', props_schema: noComponentOptionsSchema },
  { id: 'ORGAN_VALUE_PIE', props_schema: noComponentOptionsSchema },
  { id: 'SCAN_DATAMATRIX', props_schema: dataMatrixViewOptionsSchema },
  { id: 'SESSION_NOTES', props_schema: noComponentOptionsSchema },
  { id: 'BIOMETRICS_UPLOAD_FORM', props_schema: noComponentOptionsSchema },
  { id: 'SESSION_CONTROLS', props_schema: noComponentOptionsSchema },
  { id: 'SESSION_STATISTICS', props_schema: sessionStatisticsOptionsSchema },
  { id: 'ZONE_HEATMAPS', props_schema: zonesGroupComponentOptionsSchema },
  { id: 'HISTOGRAM', props_schema: zonesGroupComponentOptionsSchema },
  { id: 'SCAN_BALANCE', props_schema: zonesGroupComponentOptionsSchema },
  { id: 'SESSION_BALANCE', props_schema: zonesGroupComponentOptionsSchema },
  { id: 'BIOLOGICAL_AGE_INFERENCE_COMPONENT', props_schema: noComponentOptionsSchema },
] as const satisfies readonly { id: QuorvaneScanSessionComponentID; props_schema: z.ZodTypeAny }[];

export type QuorvaneScanSessionComponentPropsSchemasCatalogEntry =
  (typeof QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG)[number];

/** The options schema of one component. */
export type ScanSessionComponentPropsSchema<ID extends QuorvaneScanSessionComponentID> = Extract<
  QuorvaneScanSessionComponentPropsSchemasCatalogEntry,
  { id: ID }
>['props_schema'];

/** The options of one component, as its tile stores them. */
export type ScanSessionComponentOptions<ID extends QuorvaneScanSessionComponentID> = z.infer<
  ScanSessionComponentPropsSchema<ID>
>;

const componentIds: ReadonlySet<string> = new Set(SCAN_SESSION_COMPONENT_IDS);

export class QuorvaneScanSessionComponentPropsSchemasCatalog {
  private static instance?: QuorvaneScanSessionComponentPropsSchemasCatalog;

  static loadCatalog(): QuorvaneScanSessionComponentPropsSchemasCatalog {
    QuorvaneScanSessionComponentPropsSchemasCatalog.instance ??=
      new QuorvaneScanSessionComponentPropsSchemasCatalog();
    return QuorvaneScanSessionComponentPropsSchemasCatalog.instance;
  }

  static isValidComponentId(id: unknown): id is QuorvaneScanSessionComponentID {
    return typeof id === 'string' && componentIds.has(id);
  }

  readonly list: readonly QuorvaneScanSessionComponentPropsSchemasCatalogEntry[] =
    QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG;

  get map(): Map<string, QuorvaneScanSessionComponentPropsSchemasCatalogEntry> {
    return new Map(this.list.map((entry) => [entry.id, entry]));
  }

  get<ID extends QuorvaneScanSessionComponentID>(component_id: ID): ScanSessionComponentPropsSchema<ID>;
  get(component_id: string): z.ZodTypeAny;
  get(component_id: string): z.ZodTypeAny {
    const entry = this.map.get(component_id);
    if (!entry) throw new Error(`Failed to load component with ID: "${component_id}"`);
    if (entry.id !== component_id) {
      throw new Error(
        `Loaded component with different ID than requested: "${component_id}" !== "${entry.id}"`,
      );
    }
    return entry.props_schema;
  }
}
