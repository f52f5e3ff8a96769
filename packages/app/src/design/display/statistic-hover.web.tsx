import * as HoverCard from '@radix-ui/react-hover-card';
import type { ReactNode } from 'react';

// The card's look is shared with the data-matrix cell card. Anchors inside the
// card are reset so links in hover content read as plain text; anchors
// elsewhere on the page are left alone.
export const hoverCardContentClassName =
  'w-[300px] rounded-[6px] bg-white p-5 shadow-[0_10px_38px_-10px_rgba(22,23,24,0.35),0_10px_20px_-15px_rgba(22,23,24,0.2)] ' +
  'data-[state=open]:animate-[hoverCardShow_400ms_cubic-bezier(0.16,1,0.3,1)] [&_a]:[all:unset] ' +
  // The card slides in towards its trigger, on whichever side it opened.
  'data-[side=bottom]:[--hover-card-y:2px] data-[side=top]:[--hover-card-y:-2px] ' +
  'data-[side=right]:[--hover-card-x:2px] data-[side=left]:[--hover-card-x:-2px]';

const hoverCardKeyframes =
  '@keyframes hoverCardShow{from{opacity:0;transform:translate(var(--hover-card-x,0),var(--hover-card-y,0))}' +
  'to{opacity:1;transform:translate(0,0)}}';

export function StatisticHoverCard({ trigger, content }: { trigger: ReactNode; content: ReactNode }) {
  return (
    <HoverCard.Root>
      <HoverCard.Trigger asChild>{trigger}</HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content sideOffset={5} className={hoverCardContentClassName} data-testid="statistic-hover-card">
          <style>{hoverCardKeyframes}</style>
          {content}
          <HoverCard.Arrow className="fill-white" />
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}
