import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ColumnDef } from '@tanstack/react-table';
import { describe, expect, it, vi } from 'vitest';
import { DataTable, visibilityFromChoice } from './DataTable';

interface Item {
  name: string;
  price: number | string;
  note?: unknown;
}

const columns: ColumnDef<Item>[] = [
  { id: 'name', header: 'Name', accessorKey: 'name' },
  { id: 'price', header: 'Price', accessorKey: 'price' },
  { id: 'note', header: 'Note', accessorKey: 'note', cell: ({ getValue }) => JSON.stringify(getValue() ?? null) },
];

const bodyRows = () => screen.getAllByRole('row').slice(1) as HTMLTableRowElement[];
const search = async (text: string) => {
  await act(async () => {
    fireEvent.change(screen.getByPlaceholderText(/^Search /), { target: { value: text } });
  });
};

describe('DataTable search', () => {
  it.each([
    ['ab', 'ABC'],
    ['2.5', 'Widget'],
  ])('"%s" finds the %s row', async (needle, name) => {
    render(<DataTable columns={columns} data={[{ name: 'ABC', price: 1 }, { name: 'Widget', price: 12.5 }, { name: 'Other', price: 7 }]} />);
    await search(needle);
    expect(bodyRows().map((row) => row.cells[0].textContent)).toEqual([name]);
  });

  it('searches only columns whose first-row value is a text or a number', async () => {
    const data = [
      { name: 'first', price: 1, note: { kind: 'object' } },
      { name: 'second', price: 2, note: 'hidden word' },
    ];
    render(<DataTable columns={columns} data={data} />);
    await search('hidden');
    expect(screen.getByText('No results.')).toBeTruthy();
    expect(screen.getByTestId('table-page-indicator').textContent).toBe('No rows to display');
  });

  it('names its search field after the data type', () => {
    render(<DataTable columns={columns} data={[]} dataTypeName="Clinics" />);
    const field = screen.getByPlaceholderText('Search Clinics');
    expect(field.id).toBe('data-table-search-Clinics');
  });

  it('fails for a column without an id', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<DataTable columns={[{ header: 'X', accessorKey: 'name' } as ColumnDef<Item>]} data={[]} />)).toThrow(
      'Column does not have an ID!',
    );
  });
});

const items = (count: number, prefix = 'row') => Array.from({ length: count }, (_, i) => ({ name: `${prefix} ${i + 1}`, price: i }));

describe('DataTable pages', () => {
  it('pages through 25 rows and returns to the first page on a search', async () => {
    render(<DataTable columns={columns} data={items(25)} />);
    const indicator = screen.getByTestId('table-page-indicator');
    expect(indicator.textContent).toBe('Page 1 of 3');
    expect((screen.getByRole('button', { name: 'Previous page' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    expect(indicator.textContent).toBe('Page 3 of 3');
    expect(bodyRows()).toHaveLength(5);
    expect((screen.getByRole('button', { name: 'Next page' }) as HTMLButtonElement).disabled).toBe(true);
    await search('row');
    expect(indicator.textContent).toBe('Page 1 of 3');
  });

  it('keeps its page when equal data arrives again, and goes back when the data change', async () => {
    const { rerender } = render(<DataTable columns={columns} data={items(25)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    await act(async () => rerender(<DataTable columns={columns} data={items(25)} />));
    expect(screen.getByTestId('table-page-indicator').textContent).toBe('Page 2 of 3');
    await act(async () => rerender(<DataTable columns={columns} data={items(25, 'new')} />));
    expect(screen.getByTestId('table-page-indicator').textContent).toBe('Page 1 of 3');
  });

  it('follows rows arriving at the end while the reader is on the last page, and keeps any other page', async () => {
    const indicator = () => screen.getByTestId('table-page-indicator').textContent;
    const grown = (count: number) => <DataTable columns={columns} data={items(count)} followNewRows />;
    const { rerender } = render(grown(20));
    // On the first of two pages: new rows leave the reader where they are.
    await act(async () => rerender(grown(21)));
    expect(indicator()).toBe('Page 1 of 3');
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    expect(indicator()).toBe('Page 3 of 3');
    // On the last page: the newest row is always in sight.
    for (const count of [22, 30, 31]) await act(async () => rerender(grown(count)));
    expect(indicator()).toBe('Page 4 of 4');
    expect(bodyRows().map((row) => row.cells[0].textContent)).toEqual(['row 31']);
    // A changed row (a tag given) keeps the page.
    fireEvent.click(screen.getByRole('button', { name: 'Previous page' }));
    await act(async () => rerender(<DataTable columns={columns} data={items(31).map((item, i) => (i === 12 ? { ...item, note: 'tagged' } : item))} followNewRows />));
    expect(indicator()).toBe('Page 3 of 4');
    // Fewer rows than the page shown: the last page that is left.
    await act(async () => rerender(grown(12)));
    expect(indicator()).toBe('Page 2 of 2');
  });
});

describe('DataTable rows of a growing list', () => {
  it('shows items that arrive, change or move in their places', async () => {
    const first = items(5, 'scan');
    const { rerender } = render(<DataTable columns={columns} data={first} followNewRows />);
    // One item arrives and one already shown changes (a tag given); the rest are the same objects.
    const next = [...first.slice(0, 2), { ...first[2]!, name: 'scan 3 tagged' }, ...first.slice(3), { name: 'scan 6', price: 5 }];
    await act(async () => rerender(<DataTable columns={columns} data={next} followNewRows />));
    expect(bodyRows().map((row) => row.cells[0]!.textContent)).toEqual(['scan 1', 'scan 2', 'scan 3 tagged', 'scan 4', 'scan 5', 'scan 6']);
    await act(async () => rerender(<DataTable columns={columns} data={[...next].reverse()} followNewRows />));
    expect(bodyRows().map((row) => row.cells[0]!.textContent)).toEqual(['scan 6', 'scan 5', 'scan 4', 'scan 3 tagged', 'scan 2', 'scan 1']);
    expect(bodyRows().map((row) => row.cells[1]!.textContent)).toEqual(['5', '4', '3', '2', '1', '0']);
  });
});

describe('DataTable column visibility choice', () => {
  const leafColumns = [
    { id: 'name', columnDef: { enableHiding: false } },
    { id: 'price', columnDef: {} },
    { id: 'actions', columnDef: { enableHiding: true } },
  ];

  it.each([
    ['shows the chosen columns and hides the rest', ['actions'], { name: true, price: false, actions: true }],
    ['keeps a column that cannot be hidden when nothing is chosen', [], { name: true, price: false, actions: false }],
  ])('%s', (_name, selection, expected) => {
    expect(visibilityFromChoice(leafColumns, selection)).toEqual(expected);
  });

  it('refuses a choice that is not a list', () => {
    expect(() => visibilityFromChoice(leafColumns, 'price')).toThrow('Expected an array of selected values');
  });
});
