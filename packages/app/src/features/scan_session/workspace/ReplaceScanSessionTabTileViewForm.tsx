import { replaceViewFormSchema, type QuorvaneScanSessionComponentID } from '@quorvane/common';
import { useMemo } from 'react';
import { z } from 'zod';
import { Button } from '../../../design/button/Button';
import { Form } from '../../../design/forms/Form';
import { FormControl } from '../../../design/forms/FormControl';
import { Select } from '../../../design/inputs/Select';
import { useToast } from '../../../contexts/toasts';
import { isDevelopmentBuild } from '../../../utils/buildSettings';
import type { QuorvaneScanSessionComponentProps } from './catalogTypes';
import { QuorvaneScanSessionComponentsCatalog } from './componentCatalog';
import { useActiveTabProfile, useUpdateSessionTabTile } from './workspaceHooks';

type ReplaceViewValues = z.infer<typeof replaceViewFormSchema>;

/**
 * The options a newly chosen component starts from: its own initial settings
 * when they pass its schema, else none. The chooser's own options never carry
 * over, since they belong to another component's schema.
 */
export function initialOptionsOf(component_id: QuorvaneScanSessionComponentID): Record<string, unknown> {
  const entry = QuorvaneScanSessionComponentsCatalog.loadCatalog().get(component_id);
  const defaults = Object.fromEntries(Object.entries(entry.defaultFormOptions ?? {}).filter(([, value]) => value !== undefined));
  return entry.props_schema.safeParse(defaults).success ? defaults : {};
}

/** A fresh tile's component chooser. */
export function ReplaceScanSessionTabTileViewForm({ tile_id }: QuorvaneScanSessionComponentProps) {
  const { createToast } = useToast();
  const activeTab = useActiveTabProfile();
  const updateTile = useUpdateSessionTabTile();
  const options = useMemo(
    () =>
      QuorvaneScanSessionComponentsCatalog.loadCatalog()
        .list()
        .filter((entry) => entry.id !== 'SELECT_COMPONENT')
        .map((entry) => ({ value: entry.id, label: entry.name })),
    [],
  );

  const replace = (values: ReplaceViewValues) => {
    const component_id = values.component;
    if (!QuorvaneScanSessionComponentsCatalog.isValidComponentId(component_id)) {
      createToast({ message: 'Failed to parse which scan session component to add', variant: 'failure' });
      return;
    }
    if (!activeTab) {
      createToast({ message: 'Failed to load active tab to modify', variant: 'failure' });
      return;
    }
    if (!activeTab.layout.tiles.some((tile) => tile.tile_id === tile_id)) {
      createToast({ message: 'Failed to find tile to replace in active tab', variant: 'failure' });
      return;
    }
    if (isDevelopmentBuild()) createToast({ message: `Replacing tile with component: ${component_id}`, variant: 'primary' });
    try {
      updateTile({ tile_id, component_id, component_options: initialOptionsOf(component_id) });
    } catch (error) {
      console.error('Failed to update tile', error);
      createToast({ message: 'Failed to update tile', variant: 'failure' });
      return;
    }
    if (isDevelopmentBuild()) createToast({ message: 'Updated scan session tile', variant: 'primary' });
  };

  return (
    <Form<ReplaceViewValues>
      id={`replace-session-tab-tile-form-${tile_id}`}
      schema={replaceViewFormSchema}
      defaultValues={{}}
      onSubmit={replace}
      className="flex h-full w-full flex-col items-center gap-4 p-4 [justify-content:safe_center]"
      render={({ form }) => (
        <>
          <FormControl<ReplaceViewValues>
            label="Component Type"
            id="component"
            control={form.control}
            required={false}
            // Several choosers can share a page: each labels its own select.
            fieldId={`component-${tile_id}`}
            input={({ field, id }) => (
              <Select
                id={id}
                options={options}
                placeholder="Select a session component"
                dropdownMenuTitle="Select a component"
                defaultValue={field.value}
                onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : undefined)}
              />
            )}
          />
          <Button
            submit
            variant="solid"
            colorScheme="primary"
            icon="shapes"
            label="Replace tile component"
            disabled={form.watch('component') === undefined}
          />
        </>
      )}
    />
  );
}
