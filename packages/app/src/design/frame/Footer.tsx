import { useToast } from '../../contexts/toasts';
import { openExternalURL } from '../external';
import {
  QUORVANE_CREDIT_LINE, QUORVANE_HOME_PAGE_URL, QUORVANE_INFORMATION_CENTER_URL, QUORVANE_SUPPORT_MAILTO,
} from './maker-links';

const LINKS = [
  { label: 'Contact Support', uri: QUORVANE_SUPPORT_MAILTO },
  { label: 'Information Center', uri: QUORVANE_INFORMATION_CENTER_URL },
  { label: 'About Quorvane', uri: QUORVANE_HOME_PAGE_URL },
];

export function Footer() {
  const { createToast } = useToast();
  return (
    <footer className="flex w-full flex-col gap-4 bg-tertiary p-4">
      <div className="flex flex-row justify-center">
        <span className="text-center text-white">{QUORVANE_CREDIT_LINE}</span>
      </div>
      <div className="flex flex-row flex-wrap items-center justify-center gap-4">
        {LINKS.map(({ label, uri }, index) => (
          <span key={label} className="flex flex-row items-center gap-4">
            {index > 0 && <span className="text-primary">|</span>}
            <button
              type="button"
              className="rounded-[6px] p-1 text-white hover:underline"
              onClick={() => void openExternalURL(uri, createToast)}
            >
              {label}
            </button>
          </span>
        ))}
      </div>
    </footer>
  );
}
