import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { useToast } from '../contexts/toasts/ToastsContext';
import { isNativeAppEnv } from '../utils/appEnv';

export interface UseNativeAppOnlyOptions {
  /** Where to send the user outside the desktop build; "/dashboard" when absent. */
  redirectPath?: string;
  /** Named in the toast, e.g. "Scanning"; "This feature" when absent. */
  featureName?: string;
}

/** Refuses the calling screen outside the desktop build: a failure toast and a redirect. */
export function useNativeAppOnly({ redirectPath, featureName }: UseNativeAppOnlyOptions = {}): void {
  const { createToast } = useToast();
  // The navigate function changes with the location in some routers; the check
  // must run again only when the options change, not after its own redirect.
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;

  useEffect(() => {
    let native: boolean;
    let message: string;
    try {
      native = isNativeAppEnv();
      message = `${featureName ?? 'This feature'} is not supported in this app environment`;
    } catch {
      native = false;
      message = 'Failed to check if running in a native app environment';
    }
    if (native) return;
    createToast({ message, variant: 'failure' });
    void navigateRef.current(redirectPath ?? '/dashboard');
  }, [redirectPath, featureName, createToast]);
}
