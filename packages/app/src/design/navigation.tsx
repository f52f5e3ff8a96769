// The kit's one meeting point with the client router: links, navigation and
// the current address's query all go through here.
import type { ComponentProps } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';

export type InAppLinkProps = Omit<ComponentProps<typeof Link>, 'to'> & { href: string };

export function InAppLink({ href, ...props }: InAppLinkProps) {
  return <Link to={href} {...props} />;
}

export function useInAppNavigate(): (href: string) => void {
  const navigate = useNavigate();
  return (href) => void navigate(href);
}

/** Navigates without leaving a history entry for the current page. */
export function useInAppReplace(): (href: string) => void {
  const navigate = useNavigate();
  return (href) => void navigate(href, { replace: true });
}

export function useCurrentQuery(): URLSearchParams {
  return new URLSearchParams(useLocation().search);
}
