import { DataMatrix, matrixColorSchemeMap, type SerializedDataMatrix } from '@quorvane/common';
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { RawDataMatrix } from './RawDataMatrix';
import type { RawDataMatrixDisplayOptions } from './matrixCells';

/** A scan whose sample (f, b, s) reads value(f, b, s). */
function scan(
  value: (f: number, b: number, s: number) => number,
  { front = 7, back = 7, samples = 5, input_bus_voltage = 4.98 } = {},
): DataMatrix {
  const serialized: SerializedDataMatrix = {
    matrix: Array.from({ length: front }, (_, f) =>
      Array.from({ length: back }, (_, b) => Array.from({ length: samples }, (_, s) => ({ sample_value: value(f, b, s) }))),
    ),
    measurement_settings: {
      num_front_leads: front,
      num_back_leads: back,
      num_samples_per_pair: samples,
      commutation_delay_ms: 22,
      inter_sample_delay_ms: 100,
      input_bus_voltage,
      voltage_measurement_scale_factor: 0.001,
      shunt_resistor: 140,
    },
  };
  return new DataMatrix(serialized);
}

// Pair (f, b) has samples 1000 f + 10 b + s: its mean is 1000 f + 10 b + 2.
const labelled = scan((f, b, s) => 1000 * f + 10 * b + s);

function draw(dataMatrix: DataMatrix, displayOptions?: RawDataMatrixDisplayOptions) {
  render(<RawDataMatrix dataMatrix={dataMatrix} displayOptions={displayOptions} />);
  const grid = screen.getByTestId('raw-data-matrix');
  const cell = (pair: string) => grid.querySelector<HTMLElement>(`[data-pair="${pair}"]`)!;
  const rows = [...grid.querySelectorAll<HTMLElement>('[data-matrix-row]')];
  return { grid, cell, rows };
}

describe('data-matrix grid', () => {
  it('draws a 7 x 7 scan with the defaults: F columns, B rows, 49 square mean cells, black on white, no labels', () => {
    const { grid, cell, rows } = draw(labelled);
    const header = grid.querySelector('#matrix-x-axis-header-front-7')!;
    expect([...header.children].map((el) => el.textContent)).toEqual(['', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7']);
    expect(rows.map((row) => row.firstElementChild!.textContent)).toEqual(['B1', 'B2', 'B3', 'B4', 'B5', 'B6', 'B7']);
    expect(grid.querySelectorAll('[data-pair]')).toHaveLength(49);
    const f3b6 = cell('F3/B6');
    expect(f3b6.textContent).toBe('2052.00');
    expect(f3b6.style.width).toBe('80px');
    expect(f3b6.style.height).toBe('80px');
    expect(f3b6.style.backgroundColor).toBe('rgb(255, 255, 255)');
    expect(f3b6.style.color).toBe('rgb(0, 0, 0)');
    expect(within(grid).queryByText('Avg:')).toBeNull();
    // Column 3 of row 6 is front 3, back 6.
    expect(rows[5].children[3].textContent).toBe('2052.00');
  });

  it('puts the back electrodes on top with "back_on_top"', () => {
    const { grid, rows } = draw(labelled, { orientation: 'back_on_top' });
    const header = grid.querySelector('#matrix-x-axis-header-back-7')!;
    expect([...header.children].map((el) => el.textContent).slice(1)).toEqual(['B1', 'B2', 'B3', 'B4', 'B5', 'B6', 'B7']);
    expect(rows.map((row) => row.firstElementChild!.textContent)).toEqual(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7']);
    // Under "B3" in row "F5": front 5, back 3 (indices 4 and 2).
    expect(rows[4].children[3].textContent).toBe('4022.00');
  });

  it.each<[string, RawDataMatrixDisplayOptions, string]>([
    ['a chosen sample, labelled from 1', { load_values_method: '4', hide_label_in_cell: false }, '#5:2054.00'],
    ['the mean, labelled', { load_values_method: 'mean', hide_label_in_cell: false }, 'Avg:2052.00'],
    ['every sample', { load_values_method: 'all' }, '2050.002051.002052.002053.002054.00'],
    ['every sample, labelled', { load_values_method: 'all', hide_label_in_cell: false }, '#1:2050.00#2:2051.00#3:2052.00#4:2053.00#5:2054.00'],
  ])('shows %s', (_, options, text) => {
    expect(draw(labelled, options).cell('F3/B6').textContent).toBe(text);
  });

  it('converts to siemens with the scan settings and five decimals, and leaves colours to the raw values', () => {
    const flat = scan(() => 2100, { input_bus_voltage: 1.5 });
    const { cell } = draw(flat, { measurement_unit: 'S', cell_color_fn: matrixColorSchemeMap.range_percentage });
    expect(cell('F1/B1').textContent).toBe('0.01000');
    // All samples equal: every cell takes the ramp's first stop with white text.
    expect(cell('F7/B7').style.backgroundColor).toBe('rgb(94, 0, 93)');
    expect(cell('F7/B7').style.color).toBe('rgb(255, 255, 255)');
  });

  it('rounds and clamps what a colour function returns', () => {
    const { cell } = draw(labelled, { cell_color_fn: () => ({ bg: [300, -20, 127.6], text: [0.4, 254.5, 12] }) });
    expect(cell('F1/B1').style.backgroundColor).toBe('rgb(255, 0, 128)');
    expect(cell('F1/B1').style.color).toBe('rgb(0, 255, 12)');
  });

  it('lets "all" cells grow with their samples and keeps chosen widths', () => {
    const { cell } = draw(labelled, { load_values_method: 'all', ensure_square_cells: false, cell_width: 72 });
    expect(cell('F1/B1').style.height).toBe('');
    expect(cell('F1/B1').style.width).toBe('72px');
  });

  it.each<[string, DataMatrix, RawDataMatrixDisplayOptions, string]>([
    ['a sample index beyond the pair', labelled, { load_values_method: '5' }, 'Invalid sample index: 5'],
    ['a negative sample index', labelled, { load_values_method: '-1' }, 'Invalid sample index: -1'],
    ['unequal electrode counts', scan(() => 1, { front: 3, back: 4 }), {}, 'Expected the same number of front and back leads, got 3 and 4'],
  ])('refuses %s', (_, dataMatrix, options, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<RawDataMatrix dataMatrix={dataMatrix} displayOptions={options} />)).toThrow(message);
  });
});
