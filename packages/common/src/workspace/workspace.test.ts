import { describe, expect, it } from 'vitest';
import {
  createDefaultTab,
  DataMatrix,
  dataMatrixViewOptionsSchema,
  getDefaultMatrixColorScheme,
  getDefaultMatrixOrientation,
  getDefaultMeasurementUnits,
  getDefaultValueAcquisitionMethod,
  matrixColorSchemeLegendMap,
  matrixColorSchemeMap,
  matrixColorSchemeOptions,
  mosaicLayoutSchema,
  QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG,
  QuorvaneScanSessionComponentPropsSchemasCatalog,
  rangePercentageColor,
  SCAN_SESSION_COMPONENT_IDS,
  scanSessionTabProfileDefinitionSchema,
  scanSessionTabProfilesSchema,
  scanSessionTabTileDefinitionSchema,
  tabMosaicLayoutSchema,
  uploadedScanSessionProfileSchema,
  validScanSessionComponentIdSchema,
} from '../index';
import { ID_A, ID_B, ID_C, ID_D, issuesOf, makeScan } from '../test/fixtures';

const OPTIONS_MESSAGE = 'component_options: Invalid options for component type';
const tile = (component_id: string, component_options: object = {}, tile_id = ID_A) => ({
  tile_id,
  component_id,
  component_options,
});

describe('component catalogue', () => {
  it('lists the sixteen components in order, each with its own id', () => {
    expect(SCAN_SESSION_COMPONENT_IDS).toHaveLength(16);
    expect(QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG.map((entry) => entry.id)).toEqual([
      ...SCAN_SESSION_COMPONENT_IDS,
    ]);
    const catalog = QuorvaneScanSessionComponentPropsSchemasCatalog.loadCatalog();
    expect(QuorvaneScanSessionComponentPropsSchemasCatalog.loadCatalog()).toBe(catalog);
    expect(catalog.map.size).toBe(16);
    expect(catalog.get('SCAN_DATAMATRIX')).toBe(dataMatrixViewOptionsSchema);
  });

  it('refuses unknown ids', () => {
    const catalog = QuorvaneScanSessionComponentPropsSchemasCatalog.loadCatalog();
    expect(() => catalog.get('HEATMAP')).toThrow(new Error('Failed to load component with ID: "HEATMAP"'));
    expect(QuorvaneScanSessionComponentPropsSchemasCatalog.isValidComponentId('HISTOGRAM')).toBe(true);
    expect(QuorvaneScanSessionComponentPropsSchemasCatalog.isValidComponentId('HEATMAP')).toBe(false);
    expect(issuesOf(validScanSessionComponentIdSchema, 'HEATMAP')).toEqual([': Invalid input']);
  });
});

describe('tiles', () => {
  it.each([
    [tile('SESSION_NOTES'), []],
    [tile('SESSION_NOTES', { pinned: true }), [OPTIONS_MESSAGE]],
    [tile('SESSION_STATISTICS'), [OPTIONS_MESSAGE]],
    [tile('SESSION_STATISTICS', { visible_session_statistics: ['selected_scan_mean'] }), []],
    [tile('SESSION_STATISTICS', { visible_session_statistics: ['selected_scan_median'] }), [OPTIONS_MESSAGE]],
    [tile('SELECT_COMPONENT', { component: 'HISTOGRAM' }), []],
    [tile('SELECT_COMPONENT', { component: 'HEATMAP' }), [OPTIONS_MESSAGE]],
    [tile('ZONES_EQUATION_GRAPH', { graph_view_mode: 'line' }), []],
    [tile('HISTOGRAM', { zones_group_id: ID_B }), []],
    [tile('SCAN_BALANCE', { zones_group_id: 'mean' }), [OPTIONS_MESSAGE]],
    [tile('SCAN_DATAMATRIX', { data_matrix_units: 'S', data_matrix_value_acquisition_method: '4' }), []],
    [tile('SCAN_DATAMATRIX', { data_matrix_color_scheme: 'rainbow' }), [OPTIONS_MESSAGE]],
    // An unknown component stops before the options are looked up.
    [tile('HEATMAP', { anything: 1 }), ['component_id: Invalid input']],
    [{ tile_id: ID_A, component_id: 'SESSION_NOTES' }, ['component_options: Required']],
  ])('%j', (input, expected) => {
    expect(issuesOf(scanSessionTabTileDefinitionSchema, input)).toEqual(expected);
  });

  it('passes stored options through unchanged', () => {
    const options = { data_matrix_orientation: 'back_on_top' };
    expect(scanSessionTabTileDefinitionSchema.parse(tile('SCAN_DATAMATRIX', options)).component_options).toEqual(options);
  });

  it.each([
    [{ data_matrix_orientation: 'sideways' }, ['data_matrix_orientation: Invalid input']],
    [{ data_matrix_value_acquisition_method: '5' }, ['data_matrix_value_acquisition_method: Invalid input']],
    [{ data_matrix_units: 'V' }, ['data_matrix_units: Invalid input']],
    [{ zoom: 2 }, [": Unrecognized key(s) in object: 'zoom'"]],
  ])('data-matrix view options %j', (options, expected) => {
    expect(issuesOf(dataMatrixViewOptionsSchema, options)).toEqual(expected);
  });
});

describe('layouts, tabs and profiles', () => {
  const split = (percentage: number, direction = 'row') => ({
    direction,
    splitPercentage: percentage,
    first: ID_A,
    second: { direction: 'column', splitPercentage: 50, first: ID_B, second: ID_C },
  });

  it.each([
    ['a single tile', ID_A, []],
    ['a split at 100 %', split(100), []],
    ['a split at 0 %', split(0), []],
    // A node that fails only a bound is reported with the bound's own message.
    ['a split at 100.5 %', split(100.5), ['splitPercentage: Number must be less than or equal to 100']],
    ['a diagonal split', split(50, 'diagonal'), [': Invalid input']],
    ['a leaf that is not a uuid', 'tile-1', [': Invalid uuid']],
  ])('layout tree: %s', (_, layout, expected) => {
    expect(issuesOf(mosaicLayoutSchema, layout)).toEqual(expected);
  });

  const twoTiles = [tile('SESSION_NOTES', {}, ID_A), tile('SESSION_CONTROLS', {}, ID_B)];
  it.each([
    [{ tiles: [tile('SESSION_NOTES')], mosaic_layout: ID_A }, []],
    [{ tiles: twoTiles, mosaic_layout: { direction: 'row', splitPercentage: 40, first: ID_A, second: ID_B } }, []],
    [{ tiles: twoTiles, mosaic_layout: ID_A }, [': Mosaic layout references only one tile, but multiple tiles are found/unused.']],
    [
      { tiles: [tile('SESSION_NOTES'), tile('SESSION_CONTROLS')], mosaic_layout: { direction: 'row', splitPercentage: 40, first: ID_A, second: ID_A } },
      [": Each tile should have a unique UUID as 'tile_id'"],
    ],
    [
      { tiles: [tile('SESSION_NOTES'), tile('SESSION_CONTROLS')], mosaic_layout: ID_A },
      [": Each tile should have a unique UUID as 'tile_id'", ': Mosaic layout references only one tile, but multiple tiles are found/unused.'],
    ],
    [{ tiles: [], mosaic_layout: ID_A }, ['tiles: Array must contain at least 1 element(s)', ': Mosaic layout references only one tile, but multiple tiles are found/unused.']],
  ])('tab layout %#', (layout, expected) => {
    expect(issuesOf(tabMosaicLayoutSchema, layout)).toEqual(expected);
  });

  it('tab names are 1 to 64 characters', () => {
    const tab = createDefaultTab();
    expect(issuesOf(scanSessionTabProfileDefinitionSchema, { ...tab, tab_name: 't'.repeat(64) })).toEqual([]);
    expect(issuesOf(scanSessionTabProfileDefinitionSchema, { ...tab, tab_name: 't'.repeat(65) })).toEqual([
      'tab_name: String must contain at most 64 character(s)',
    ]);
    expect(issuesOf(scanSessionTabProfilesSchema, [])).toEqual([': Array must contain at least 1 element(s)']);
  });

  it.each([
    [{}, []],
    [{ profile_name: 'Default Profile', created_at: 0.5 }, []],
    [{ tabs: [] }, ['tabs: Array must contain at least 1 element(s)']],
    [{ ownership: { global: false } }, ['ownership: Invalid input']],
    [{ updated_at: -1 }, ['updated_at: Number must be greater than or equal to 0']],
  ])('profile %j', (change, expected) => {
    const profile = { profile_id: ID_D, tabs: [createDefaultTab()], ownership: { global: true }, created_at: 1, updated_at: 2 };
    expect(issuesOf(uploadedScanSessionProfileSchema, { ...profile, ...change })).toEqual(expected);
  });

  it('createDefaultTab draws the tab id before the tile id', () => {
    let count = 0;
    const counter = () => `00000000-0000-4000-8000-00000000000${++count}`;
    expect(createDefaultTab(counter)).toEqual({
      tab_name: 'New Tab',
      tab_id: '00000000-0000-4000-8000-000000000001',
      layout: {
        tiles: [{ tile_id: '00000000-0000-4000-8000-000000000002', component_id: 'SELECT_COMPONENT', component_options: {} }],
        mosaic_layout: '00000000-0000-4000-8000-000000000002',
      },
    });
    expect(issuesOf(scanSessionTabProfileDefinitionSchema, createDefaultTab())).toEqual([]);
  });
});

describe('data-matrix view defaults', () => {
  it('defaults come from the option lists', () => {
    expect(getDefaultMatrixOrientation()).toBe('front_on_top');
    expect(getDefaultMatrixColorScheme()).toBe('range_percentage');
    expect(getDefaultMatrixColorScheme(matrixColorSchemeOptions.slice(0, 2))).toBe('std_dev_outliers');
    expect(() => getDefaultMatrixColorScheme([])).toThrow('No matrix color scheme options found!');
    expect(getDefaultValueAcquisitionMethod()).toBe('0');
    expect(getDefaultMeasurementUnits()).toBe('mV');
  });
});

describe('matrix colour schemes', () => {
  it.each([
    [0, [94, 0, 93], [255, 255, 255]],
    [0.0625, [106, 17, 161], [255, 255, 255]],
    [0.5, [159, 217, 152], [0, 0, 0]],
    [0.9, [185, 50, 8], [255, 255, 255]],
    [1, [143, 0, 0], [255, 255, 255]],
  ])('range percentage %s', (p, bg, text) => {
    expect(rangePercentageColor(p)).toEqual({ bg, text });
  });

  it('colour cells by the pair mean against the scan statistics', () => {
    const flat = new DataMatrix(makeScan(() => 7));
    expect(matrixColorSchemeMap.range_percentage(flat, 0, 0, flat.summary_stats).bg).toEqual([94, 0, 93]);

    // Pair (0, 0) has mean 2 and pair (0, 1) mean 7; the statistics are given outright.
    const two = new DataMatrix(makeScan((_, b, s) => (b === 0 ? 2 : 7) + (s - 2), { num_front_leads: 1, num_back_leads: 2 }));
    const stats = { ...two.summary_stats, mean: 4.5, std_dev: 2 };
    const WHITE_ON = (bg: number[]) => ({ text: [255, 255, 255], bg });
    expect(matrixColorSchemeMap.std_dev_outliers(two, 0, 0, stats)).toEqual(WHITE_ON([0, 0, 255]));
    expect(matrixColorSchemeMap.std_dev_outliers(two, 0, 1, stats)).toEqual(WHITE_ON([255, 0, 0]));
    // Exactly one standard deviation away is not an outlier.
    expect(matrixColorSchemeMap.std_dev_outliers(two, 0, 1, { ...stats, std_dev: 2.5 })).toEqual({ text: [0, 0, 0], bg: [255, 255, 255] });
    expect(matrixColorSchemeMap.std_dev_outliers(two, 0, 0, { ...stats, std_dev: 2.5 }).bg).toEqual([255, 255, 255]);
    expect(matrixColorSchemeMap.plain(two, 0, 0, stats)).toEqual({ text: [0, 0, 0], bg: [255, 255, 255] });
  });

  it('legends', () => {
    expect(matrixColorSchemeLegendMap.plain).toBeUndefined();
    expect(matrixColorSchemeLegendMap.std_dev_outliers?.map((entry) => entry.label)).toEqual(['< -1 Scan Std. Dev.', '> +1 Scan Std. Dev.']);
    expect(matrixColorSchemeLegendMap.range_percentage?.[4]).toEqual({ label: '50%', color: [159, 217, 152] });
  });
});
