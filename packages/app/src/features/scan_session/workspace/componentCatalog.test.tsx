import { SCAN_SESSION_COMPONENT_IDS } from '@quorvane/common';
import { describe, expect, it, vi } from 'vitest';
import { QuorvaneScanSessionComponentsCatalog } from './componentCatalog';
import { initialOptionsOf } from './ReplaceScanSessionTabTileViewForm';

const catalog = () => QuorvaneScanSessionComponentsCatalog.loadCatalog();

describe('component catalog', () => {
  it('offers twelve components in a production build, in the chooser\'s order', () => {
    vi.stubEnv('NODE_ENV', 'production');
    expect(catalog().list().filter((entry) => entry.id !== 'SELECT_COMPONENT').map((entry) => entry.name)).toEqual([
      'Zones Equation Graph', 'Session Scans Table', '3D Body View', 'Organ Value Graph', 'Organ Value Pie Chart',
      'Scan Data Matrix', 'Session Notes', 'Manual Biometric Upload', 'Session Controls', 'Session Statistics',
      'Zone Histograms', 'Biological Age Inference',
    ]);
    expect(() => catalog().get('ZONE_HEATMAPS')).toThrow('Component "ZONE_HEATMAPS" is only available in dev environment!');
  });

  it('has a row for each of the sixteen ids in a development build', () => {
    vi.stubEnv('NODE_ENV', 'development');
    expect(catalog().list().map((entry) => entry.id)).toEqual([...SCAN_SESSION_COMPONENT_IDS]);
    expect(catalog().get('SCAN_BALANCE').name).toBe('Scan Balance');
    expect(() => catalog().get('HEATMAP' as never)).toThrow('Failed to load component with ID: "HEATMAP"');
    expect(QuorvaneScanSessionComponentsCatalog.isValidComponentId('HISTOGRAM')).toBe(true);
    expect(QuorvaneScanSessionComponentsCatalog.isValidComponentId('HEATMAP')).toBe(false);
  });

  // A chosen component starts from its own initial settings, never from the chooser's options.
  it.each([
    ['SESSION_STATISTICS', { visible_session_statistics: [] }],
    ['HISTOGRAM', {}],
    ['ZONES_EQUATION_GRAPH', {}],
    ['SESSION_NOTES', {}],
  ] as const)('starts %s from %j', (id, options) => {
    expect(initialOptionsOf(id)).toEqual(options);
    expect(catalog().get(id).props_schema.safeParse(options).success).toBe(true);
  });
});
