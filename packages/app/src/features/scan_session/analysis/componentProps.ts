import type { FieldValues, UseFormReturn } from 'react-hook-form';

/** What every component of the workspace's catalog is drawn with. */
export interface QuorvaneScanSessionComponentProps {
  tile_id: string;
  tab_id: string;
  clinic_id: string;
  component_options: Record<string, unknown>;
}

/** What a component's options form is drawn with in the tile settings dialog. */
export interface QuorvaneScanSessionComponentSettingsEditorFormProps<TValues extends FieldValues = FieldValues> {
  tile_id: string;
  tab_id: string;
  clinic_id: string;
  form: UseFormReturn<TValues>;
}
