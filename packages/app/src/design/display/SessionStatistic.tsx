import type { ReactNode } from 'react';
import { StatisticHoverCard } from './statistic-hover';

export interface SessionStatisticProps {
  title: string;
  content?: string;
  children?: ReactNode;
  hover?: { component: ReactNode };
  hiddenWhenViewOnly?: boolean;
  viewOnly?: boolean;
}

export function SessionStatistic({ title, content, children, hover, hiddenWhenViewOnly, viewOnly }: SessionStatisticProps) {
  if (content !== undefined && children !== undefined) {
    throw new Error('Cannot have both content and children in SessionStatistic');
  }
  if (viewOnly && hiddenWhenViewOnly) return null;
  const box = (
    <div className="flex max-h-[200px] max-w-[260px] flex-grow flex-col overflow-hidden rounded-[6px] border border-black shadow-md">
      <div className="flex h-[32px] items-center justify-center border-b border-black">
        <span className="text-center font-bold">{title}</span>
      </div>
      <div className="flex flex-grow flex-col items-center justify-center bg-[#E2E8F0]">
        {content !== undefined ? <span className="text-center">{content}</span> : children}
      </div>
    </div>
  );
  return hover ? <StatisticHoverCard trigger={box} content={hover.component} /> : box;
}
