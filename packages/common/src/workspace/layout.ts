import { z } from 'zod';
import { ownershipSchema } from '../records/ownership';
import { choiceSchema, uuidSchema } from '../records/primitives';
import { boundedText, TEXT_LIMITS } from '../records/text';
import { boundedList, boundedTree } from '../records/treeBounds';
import { uuid } from '../uuid';
import {
  QuorvaneScanSessionComponentPropsSchemasCatalog,
  validScanSessionComponentIdSchema,
} from './components';

export const scanSessionTabTileDefinitionSchema = z
  .object({
    tile_id: uuidSchema,
    component_id: validScanSessionComponentIdSchema,
    component_options: z.record(z.string(), z.unknown()),
  })
  .strict()
  .superRefine((tile, ctx) => {
    const catalog = QuorvaneScanSessionComponentPropsSchemasCatalog.loadCatalog();
    if (!catalog.get(tile.component_id).safeParse(tile.component_options).success) {
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message: 'Invalid options for component type',
        path: ['component_options'],
      });
    }
  });

export type ScanSessionTabTileDefinition = z.infer<typeof scanSessionTabTileDefinitionSchema>;

/** A tiling: a tile's id, or a split of two tilings. */
export type MosaicLayout =
  | string
  | {
      direction: 'row' | 'column';
      splitPercentage: number;
      first: MosaicLayout;
      second: MosaicLayout;
    };

/** The most tiles a tab holds, and so the most splits on any path of its layout. */
export const MAX_TAB_TILES = 32;
export const MAX_SESSION_TABS = 32;
export const TAB_TOO_MANY_TILES_MESSAGE = `A tab may hold at most ${MAX_TAB_TILES} tiles`;
export const TAB_LAYOUT_TOO_DEEP_MESSAGE = `A tab's layout may nest at most ${MAX_TAB_TILES - 1} splits deep`;
export const TOO_MANY_TABS_MESSAGE = `A workspace may hold at most ${MAX_SESSION_TABS} tabs`;

const mosaicSubtreeSchema: z.ZodType<MosaicLayout> = z.lazy(() =>
  z.union([
    uuidSchema,
    z
      .object({
        direction: choiceSchema(['row', 'column']),
        splitPercentage: z.number().min(0).max(100),
        first: mosaicSubtreeSchema,
        second: mosaicSubtreeSchema,
      })
      .strict(),
  ]),
);

/** A layout of at most `MAX_TAB_TILES` tiles, its size checked before the recursive parse. */
export const mosaicLayoutSchema: z.ZodType<MosaicLayout> = boundedTree(mosaicSubtreeSchema, {
  childKeys: ['first', 'second'],
  maxDepth: MAX_TAB_TILES - 1,
  maxInnerNodes: MAX_TAB_TILES - 1,
  tooDeepMessage: TAB_LAYOUT_TOO_DEEP_MESSAGE,
  tooLargeMessage: TAB_TOO_MANY_TILES_MESSAGE,
});

export const tabMosaicLayoutSchema = z
  .object({
    tiles: boundedList(
      MAX_TAB_TILES,
      TAB_TOO_MANY_TILES_MESSAGE,
      z.array(scanSessionTabTileDefinitionSchema).min(1),
    ),
    mosaic_layout: mosaicLayoutSchema,
  })
  .strict()
  .superRefine((layout, ctx) => {
    const ids = new Set(layout.tiles.map((tile) => tile.tile_id));
    if (ids.size !== layout.tiles.length) {
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message: "Each tile should have a unique UUID as 'tile_id'",
      });
    }
    if (typeof layout.mosaic_layout === 'string' && layout.tiles.length !== 1) {
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message: 'Mosaic layout references only one tile, but multiple tiles are found/unused.',
      });
    }
  });

export type TabMosaicLayout = z.infer<typeof tabMosaicLayoutSchema>;

export const scanSessionTabProfileDefinitionSchema = z
  .object({
    tab_name: boundedText(64).pipe(z.string().min(1)),
    tab_id: uuidSchema,
    layout: tabMosaicLayoutSchema,
  })
  .strict();

export type ScanSessionTabProfileDefinition = z.infer<typeof scanSessionTabProfileDefinitionSchema>;

export const scanSessionTabProfilesSchema = boundedList(
  MAX_SESSION_TABS,
  TOO_MANY_TABS_MESSAGE,
  z.array(scanSessionTabProfileDefinitionSchema).min(1),
);

export type SessionTabProfiles = z.infer<typeof scanSessionTabProfilesSchema>;

export const profileNameSchema = boundedText(
  TEXT_LIMITS.profileName,
  `Profile name must be at most ${TEXT_LIMITS.profileName} characters long`,
);

export const uploadedScanSessionProfileSchema = z
  .object({
    profile_id: uuidSchema,
    profile_name: profileNameSchema.optional(),
    tabs: scanSessionTabProfilesSchema,
    ownership: ownershipSchema,
    created_at: z.number().nonnegative().finite(),
    updated_at: z.number().nonnegative().finite(),
  })
  .strict();

export type UploadedScanSessionProfile = z.infer<typeof uploadedScanSessionProfileSchema>;

/** A tab holding one component picker; the tab's id is drawn before the tile's. */
export function createDefaultTab(
  uuid_generator_function: () => string = uuid,
): ScanSessionTabProfileDefinition {
  const tab_id = uuid_generator_function();
  const tile_id = uuid_generator_function();
  return {
    tab_name: 'New Tab',
    tab_id,
    layout: {
      tiles: [{ tile_id, component_id: 'SELECT_COMPONENT', component_options: {} }],
      mosaic_layout: tile_id,
    },
  };
}
