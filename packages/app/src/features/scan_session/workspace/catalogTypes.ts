import type { QuorvaneScanSessionComponentID } from '@quorvane/common';
import type { ComponentType } from 'react';
import type { FieldValues, UseFormReturn } from 'react-hook-form';

/** What every component of the catalog is drawn with. */
export interface QuorvaneScanSessionComponentProps {
  tile_id: string;
  tab_id: string;
  clinic_id: string;
  component_options: Record<string, unknown>;
}

/** What a component's settings fields are drawn with, inside the settings dialog's form. */
export interface QuorvaneScanSessionComponentSettingsEditorFormProps<TValues extends FieldValues = FieldValues> {
  tile_id: string;
  tab_id: string;
  clinic_id: string;
  form: UseFormReturn<TValues>;
}

/** One row of the catalog's table: how a component id is named and drawn. */
export interface CatalogRow {
  id: QuorvaneScanSessionComponentID;
  name: string;
  component: ComponentType<QuorvaneScanSessionComponentProps>;
  options_form?: ComponentType<QuorvaneScanSessionComponentSettingsEditorFormProps>;
  defaultFormOptions?: Record<string, unknown>;
  under_development?: boolean;
}
