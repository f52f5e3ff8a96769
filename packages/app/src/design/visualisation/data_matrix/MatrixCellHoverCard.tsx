import * as HoverCard from '@radix-ui/react-hover-card';
import type { MeasurementSample } from '@quorvane/common';
import type { ReactElement } from 'react';
import { CartesianGrid, Line, LineChart, XAxis, YAxis } from 'recharts';
import { cn } from '../../../utils/cn';
import { hoverCardContentClassName } from '../../display/statistic-hover';

export interface MatrixCellHoverCardProps {
  front: number;
  back: number;
  samples: MeasurementSample[];
  children: ReactElement;
}

/** Charts one pair's raw readings, as taken, when its cell is hovered. */
export function MatrixCellHoverCard({ front, back, samples, children }: MatrixCellHoverCardProps) {
  return (
    <HoverCard.Root openDelay={300}>
      <HoverCard.Trigger asChild>{children}</HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content
          sideOffset={5}
          data-testid="matrix-cell-hover-card"
          // The kit's card look with this card's own 8 px padding.
          className={cn(hoverCardContentClassName.replace(/(^|\s)p-5(?=\s|$)/, ' '), 'z-50 flex h-[300px] w-[300px] flex-col gap-2 p-2')}
        >
          <span className="text-[18px] font-bold">{`Measurements for F${front + 1}/B${back + 1}:`}</span>
          <div className="h-[260px] w-[260px] p-2">
            <LineChart
              width={244}
              height={244}
              data={samples.map((sample, index) => ({ sample_index: index, sample_value: sample.sample_value }))}
            >
              <CartesianGrid strokeDasharray="3 3" />
              <XAxis dataKey="sample_index" type="number" domain={['dataMin', 'dataMax']} allowDecimals={false} />
              <YAxis dataKey="sample_value" type="number" domain={['auto', 'auto']} width={48} />
              <Line dataKey="sample_value" stroke="#000" isAnimationActive={false} />
            </LineChart>
          </div>
          <HoverCard.Arrow className="fill-white" />
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}
