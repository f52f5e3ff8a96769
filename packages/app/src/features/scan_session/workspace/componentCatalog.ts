import {
  QuorvaneScanSessionComponentPropsSchemasCatalog,
  type QuorvaneScanSessionComponentID,
} from '@quorvane/common';
import type { ZodTypeAny } from 'zod';
import { isProductionBuild } from '../../../utils/buildSettings';
import { CATALOG_ROWS } from './catalogRows';
import type { CatalogRow } from './catalogTypes';

/** A read-only view of one catalog row; the options schema is looked up on each access. */
export class ComponentCatalogEntry {
  constructor(private readonly row: CatalogRow) {}
  get id() {
    return this.row.id;
  }
  get name() {
    return this.row.name;
  }
  get props_schema(): ZodTypeAny {
    return QuorvaneScanSessionComponentPropsSchemasCatalog.loadCatalog().get(this.row.id);
  }
  get component() {
    return this.row.component;
  }
  get options_form() {
    return this.row.options_form;
  }
  get defaultFormOptions() {
    return this.row.defaultFormOptions;
  }
  get under_development() {
    return this.row.under_development ?? false;
  }
}

/** The components a tile can show, in the order the chooser lists them. */
export class QuorvaneScanSessionComponentsCatalog {
  private static instance: QuorvaneScanSessionComponentsCatalog | undefined;

  private constructor(private readonly rows: readonly CatalogRow[]) {}

  static loadCatalog(): QuorvaneScanSessionComponentsCatalog {
    QuorvaneScanSessionComponentsCatalog.instance ??= new QuorvaneScanSessionComponentsCatalog(CATALOG_ROWS);
    return QuorvaneScanSessionComponentsCatalog.instance;
  }

  static isValidComponentId(value: unknown): value is QuorvaneScanSessionComponentID {
    return QuorvaneScanSessionComponentPropsSchemasCatalog.isValidComponentId(value as string);
  }

  /** Every row, leaving out the development-only ones in a production build. */
  list(): ComponentCatalogEntry[] {
    const production = isProductionBuild();
    return this.rows.filter((row) => !(production && row.under_development)).map((row) => new ComponentCatalogEntry(row));
  }

  get(component_id: QuorvaneScanSessionComponentID): ComponentCatalogEntry {
    const row = this.rows.find((candidate) => candidate.id === component_id);
    if (!row) throw new Error(`Failed to load component with ID: "${component_id}"`);
    if (row.id !== component_id) {
      throw new Error(`Loaded component with different ID than requested: "${component_id}" !== "${row.id}"`);
    }
    if (row.under_development && isProductionBuild()) {
      throw new Error(`Component "${component_id}" is only available in dev environment!`);
    }
    return new ComponentCatalogEntry(row);
  }
}
