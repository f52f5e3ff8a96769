import { createContext, useContext, type ReactNode } from 'react';
import type { Table as EngineTable } from '@tanstack/react-table';

interface SearchContextValue {
  search: string;
  setSearch: (search: string) => void;
}

const SearchContext = createContext<SearchContextValue | null>(null);

export function SearchContextProvider({ value, children }: { value: SearchContextValue; children: ReactNode }) {
  return <SearchContext.Provider value={value}>{children}</SearchContext.Provider>;
}

export function useSearchContext(): SearchContextValue {
  const context = useContext(SearchContext);
  return (
    context ?? {
      search: '',
      setSearch: () => {
        throw new Error('Not within a TableSearchContext');
      },
    }
  );
}

/** For the header controls, which cannot work outside a data table. */
export function useRequiredSearchContext(): SearchContextValue {
  const context = useContext(SearchContext);
  if (!context) throw new Error('SearchTableInput must be within a SearchContextProvider');
  return context;
}

interface DataTableContextValue<TData> {
  getTable: () => EngineTable<TData>;
}

const DataTableContext = createContext<DataTableContextValue<unknown> | null>(null);

export function DataTableContextProvider<TData>({ table, children }: { table: EngineTable<TData>; children: ReactNode }) {
  return (
    <DataTableContext.Provider value={{ getTable: () => table as EngineTable<unknown> }}>{children}</DataTableContext.Provider>
  );
}

export function useDataTableContext<TData = unknown>(): DataTableContextValue<TData> {
  const context = useContext(DataTableContext);
  return {
    getTable: () => {
      if (!context) throw new Error('Not within DataTableContextProvider');
      return context.getTable() as EngineTable<TData>;
    },
  };
}
