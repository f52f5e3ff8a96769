import type { QuorvaneScanSessionComponentID } from '@quorvane/common';
import type { ComponentType } from 'react';
import type { QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps } from '../analysis/componentProps';

export type { QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps };

/** One row of the catalog's table: how a component id is named and drawn. */
export interface CatalogRow {
  id: QuorvaneScanSessionComponentID;
  name: string;
  component: ComponentType<QuorvaneScanSessionComponentProps>;
  options_form?: ComponentType<QuorvaneScanSessionComponentSettingsEditorFormProps>;
  defaultFormOptions?: Record<string, unknown>;
  under_development?: boolean;
}
