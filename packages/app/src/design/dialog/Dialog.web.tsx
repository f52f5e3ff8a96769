import * as RadixDialog from '@radix-ui/react-dialog';
import { useRef, type ReactNode } from 'react';
import { cn } from '../../utils/cn';
import { Button } from '../button/Button';

export interface DialogProps {
  title: string;
  description?: unknown;
  trigger?: ReactNode;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  content: ReactNode;
  disabled?: boolean;
  contentClassName?: string;
}

/**
 * The control focus goes back to when a dialog without a trigger of its own
 * closes: the one that had focus when it opened or, when that was a row of a
 * menu (gone with its menu), the control that opened the menu.
 */
function openerOf(element: Element | null): HTMLElement | null {
  const menu = element?.closest('[role="menu"]');
  if (menu?.id) return document.querySelector<HTMLElement>(`[aria-controls="${CSS.escape(menu.id)}"]`);
  return element instanceof HTMLElement && element !== document.body ? element : null;
}

export function Dialog({ title, description, trigger, open, onOpenChange, content, disabled, contentClassName }: DialogProps) {
  const hasDescription = typeof description === 'string';
  const opener = useRef<HTMLElement | null>(null);
  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      {trigger !== undefined && (
        <RadixDialog.Trigger asChild disabled={disabled}>
          {trigger}
        </RadixDialog.Trigger>
      )}
      <RadixDialog.Portal>
        <RadixDialog.Overlay data-testid="dialog-overlay" className="fixed inset-0 z-40 animate-overlayShow bg-black opacity-50" />
        <RadixDialog.Content
          {...(hasDescription ? {} : { 'aria-describedby': undefined })}
          onOpenAutoFocus={() => {
            if (trigger === undefined) opener.current = openerOf(document.activeElement);
          }}
          onCloseAutoFocus={(event) => {
            if (trigger !== undefined) return;
            const target = opener.current;
            opener.current = null;
            if (target?.isConnected) {
              event.preventDefault();
              target.focus();
            }
          }}
          className={cn(
            'fixed left-1/2 top-1/2 z-50 flex max-h-[85vh] w-[90vw] max-w-[450px] -translate-x-1/2 -translate-y-1/2 animate-contentShow',
            'flex-col gap-2 overflow-y-auto rounded-[6px] bg-white p-4 focus:outline-none',
            contentClassName,
          )}
        >
          <div className="flex flex-row items-center justify-between">
            <RadixDialog.Title className="font-bold">{title}</RadixDialog.Title>
            <Button variant="ghost" colorScheme="primary" icon="close" aria-label="Close" onPress={() => onOpenChange(false)} />
          </div>
          {hasDescription && (
            <RadixDialog.Description className="text-[#64748B]">{description as string}</RadixDialog.Description>
          )}
          {content}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
