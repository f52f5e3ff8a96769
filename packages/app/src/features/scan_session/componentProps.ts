/** What every component of the workspace catalog is drawn with. */
export interface QuorvaneScanSessionComponentProps {
  tile_id: string;
  tab_id: string;
  clinic_id: string;
  component_options: Record<string, unknown>;
}
