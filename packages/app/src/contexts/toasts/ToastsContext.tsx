import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { getToastVariantClasses, type ToastVariant } from './toastVariants';

export interface CreateToastOptions {
  message: string;
  variant: ToastVariant;
  /** How long the toast stays, in milliseconds; DEFAULT_TOAST_DURATION_MS when absent. */
  duration?: number;
}

export interface ToastsContextValue {
  createToast: (options: CreateToastOptions) => void;
}

export const DEFAULT_TOAST_DURATION_MS = 5000;

const outsideProvider: ToastsContextValue = {
  createToast: () => {
    throw new Error('useToast called outside of ToastsContext.Provider');
  },
};

export const ToastsContext = createContext<ToastsContextValue>(outsideProvider);

export function useToast(): ToastsContextValue {
  return useContext(ToastsContext);
}

interface ShownToast {
  id: number;
  message: string;
  variant: ToastVariant;
}

export function ToastsProvider({ children }: { children?: ReactNode }) {
  const [toasts, setToasts] = useState<ShownToast[]>([]);
  const nextId = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const createToast = useCallback((options: CreateToastOptions) => {
    const id = nextId.current++;
    setToasts((shown) => [...shown, { id, message: options.message, variant: options.variant }]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((shown) => shown.filter((toast) => toast.id !== id));
    }, options.duration ?? DEFAULT_TOAST_DURATION_MS);
    timers.current.add(timer);
  }, []);

  const value = useMemo(() => ({ createToast }), [createToast]);

  return (
    <ToastsContext.Provider value={value}>
      {children}
      {/* A landmark rather than a list: each toast is a live status message, which a list item cannot also be. */}
      {/* A modal dialog hides the rest of the page from assistive technology, but never this: a toast raised */}
      {/* by the dialog's own form is often its only answer. */}
      <section
        aria-label="Notifications"
        data-radix-aria-hidden-exclude=""
        className="pointer-events-none fixed bottom-0 right-0 z-50 flex max-w-full flex-col items-end gap-2 p-4"
      >
        {toasts.map((toast) => (
          <div
            key={toast.id}
            role="status"
            className={`pointer-events-auto rounded-md px-4 py-3 text-sm font-medium shadow-lg ${getToastVariantClasses(toast.variant)}`}
          >
            {toast.message}
          </div>
        ))}
      </section>
    </ToastsContext.Provider>
  );
}
