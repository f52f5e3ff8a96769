import type { SessionStatisticsCatalogKey } from '@quorvane/common';
import type { FieldValues } from 'react-hook-form';
import { FormControl } from '../../../design/forms/FormControl';
import { Select } from '../../../design/inputs/Select';
import { useViewSessionOnly } from '../scanSessionAccessors';
import type { QuorvaneScanSessionComponentSettingsEditorFormProps } from './componentProps';
import { getAvailableSessionStatisticOptions, sessionStatisticsCatalog } from './sessionStatisticsCatalog';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';
import { isDevelopmentBuild } from '../../../utils/buildSettings';

export interface SessionStatisticsProps {
  visible_session_statistics: SessionStatisticsCatalogKey[];
  tile_id: string;
}

/** The chosen statistics as a row of boxes, in the chosen order. */
export function SessionStatistics({ visible_session_statistics, tile_id }: SessionStatisticsProps) {
  if (visible_session_statistics.length === 0) return <UnconfiguredTileComponent tile_id={tile_id} />;
  return (
    <div className="flex flex-row flex-wrap justify-evenly gap-4 self-stretch overflow-auto md:m-2 md:p-2" data-testid="session-statistics">
      {visible_session_statistics.map((key) => {
        const stat = sessionStatisticsCatalog.find((candidate) => candidate.key === key);
        if (!stat) throw new Error(`No session statistic found for key: ${key}`);
        const Statistic = stat.component;
        return <Statistic key={key} />;
      })}
    </div>
  );
}

/** The settings field: the select starts empty, and each choice becomes the whole list. */
export function VisibleSessionStatisticsForm<TValues extends FieldValues>({
  form,
}: QuorvaneScanSessionComponentSettingsEditorFormProps<TValues>) {
  const viewOnly = useViewSessionOnly();
  const options = getAvailableSessionStatisticOptions(viewOnly, isDevelopmentBuild());
  return (
    <FormControl
      label="Visible Session Statistics"
      id={'visible_session_statistics' as never}
      control={form.control}
      input={({ field, id }) => (
        <Select
          id={`control-${id}-select`}
          aria-labelledby={`${id}-label control-${id}-select`}
          multiple
          options={options}
          placeholder="Select visible session statistics..."
          dropdownMenuTitle="Select Visible Session Statistics"
          containerClassName="w-full"
          onSelect={(selection) => field.onChange(Array.isArray(selection) ? selection : [])}
        />
      )}
    />
  );
}
