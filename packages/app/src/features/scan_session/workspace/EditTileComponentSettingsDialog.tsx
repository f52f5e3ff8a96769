import { captureException } from '@sentry/react';
import { useMemo } from 'react';
import type { FieldValues } from 'react-hook-form';
import { Button } from '../../../design/button/Button';
import { Dialog } from '../../../design/dialog/Dialog';
import { Form } from '../../../design/forms/Form';
import { useToast } from '../../../contexts/toasts';
import { isDevelopmentBuild } from '../../../utils/buildSettings';
import { QuorvaneScanSessionComponentsCatalog, type ComponentCatalogEntry } from './componentCatalog';
import type { TabProfile, TileDefinition } from './tabOperations';
import { useOpenUpdateTileSettingsDialog, useUpdateTileComponentOptions } from './workspaceHooks';

export interface EditTileComponentSettingsDialogProps {
  open: boolean;
  tile_id: string;
  activeTab: TabProfile;
  clinic_id: string;
}

/** The form's first values: the tile's options as its schema reads them, else none. */
function initialValues(entry: ComponentCatalogEntry, tile: TileDefinition): FieldValues {
  const stored: unknown = tile.component_options;
  if (typeof stored === 'object' && stored !== null) {
    const parsed = entry.props_schema.safeParse(stored);
    if (parsed.success) return parsed.data as FieldValues;
    console.warn('Failed to parse current form options:', parsed.error.issues);
    return {};
  }
  if (entry.defaultFormOptions === undefined) throw new Error('Failed to load default form values for component settings!');
  const parsed = entry.props_schema.safeParse(entry.defaultFormOptions);
  return parsed.success ? (parsed.data as FieldValues) : {};
}

export function EditTileComponentSettingsDialog({ open, tile_id, activeTab, clinic_id }: EditTileComponentSettingsDialogProps) {
  const tile = activeTab.layout.tiles.find((candidate) => candidate.tile_id === tile_id);
  const openDialogFor = useOpenUpdateTileSettingsDialog();
  const updateOptions = useUpdateTileComponentOptions(tile_id);
  const { createToast } = useToast();
  const entry = useMemo(() => {
    if (!tile) return undefined;
    try {
      return QuorvaneScanSessionComponentsCatalog.loadCatalog().get(tile.component_id);
    } catch (error) {
      console.error(error);
      return undefined;
    }
  }, [tile]);

  if (!tile) {
    console.error('Failed to find tile to edit settings for');
    return null;
  }
  const OptionsForm = entry?.options_form;
  if (!entry || !OptionsForm) return null;
  const schema = entry.props_schema;
  const close = () => openDialogFor(null);

  const submit = (values: FieldValues) => {
    const parsed = schema.safeParse(values);
    if (!parsed.success) {
      createToast({ message: 'Failed to parse updated tile settings from form', variant: 'failure' });
      return;
    }
    if (isDevelopmentBuild()) createToast({ message: `[DEV] Updating settings for tile component: "${tile_id}"`, variant: 'primary' });
    try {
      updateOptions(parsed.data as Record<string, unknown>);
    } catch (error) {
      captureException(error);
      console.error(error);
      createToast({ message: 'Failed to edit the settings for selected tile', variant: 'failure' });
      return;
    }
    createToast({ message: 'Successfully updated settings for tile component.', variant: 'success' });
    close();
  };

  return (
    <Dialog
      title="Edit Component Settings"
      description="Change the settings for the component within the selected tile."
      open={open}
      onOpenChange={(next) => {
        if (!next) close();
      }}
      content={
        <Form<FieldValues>
          // A new form, from the stored options, each time the dialog opens for a tile.
          key={`${tile_id}-${open}`}
          id="edit-tile-settings-form"
          schema={schema}
          defaultValues={initialValues(entry, tile)}
          onSubmit={submit}
          className="flex flex-col gap-4"
          render={({ form }) => (
            <>
              <OptionsForm tile_id={tile_id} tab_id={activeTab.tab_id} clinic_id={clinic_id} form={form} />
              <Button
                submit
                variant="solid"
                colorScheme="primary"
                icon="pencil"
                label="Edit Tile Settings"
                width="100%"
                disabled={form.formState.isSubmitting || !schema.safeParse(form.watch()).success}
              />
            </>
          )}
        />
      }
    />
  );
}
