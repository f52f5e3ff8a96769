import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useMyClinics } from '../../hooks/myClinics';
import { cn } from '../../utils/cn';
import { Button } from '../button/Button';
import { quorvaneLogoUrl } from '../display/logo';
import { openExternalURL } from '../external';
import { Icon } from '../icons/Icon';
import { InAppLink, useCurrentQuery, useInAppNavigate } from '../navigation';
import { QUORVANE_INFORMATION_CENTER_URL } from './maker-links';
import { navbarLogoHref, navbarSettingsHref } from './navbar-links';

export interface NavbarProps {
  backHref?: string;
  forwardHref?: string;
  accountHref?: string;
  /** The screen's own route; the bar draws nothing from it. */
  currentHref?: string;
}

const LOGO_WIDTH = 200;
const LOGO_HEIGHT = 200 / (1901 / 425);

// The bar's help opens the maker's page without a toast on failure.
const openHelp = () => void openExternalURL(QUORVANE_INFORMATION_CENTER_URL).catch((error) => console.error(error));

function NavLinkButton({ href, icon, label }: { href?: string; icon: string; label: string }) {
  if (href === undefined || href === '') {
    return <Button variant="ghost" colorScheme="tertiary" icon={icon} aria-label={label} disabled />;
  }
  return <Button variant="ghost" colorScheme="tertiary" icon={icon} aria-label={label} href={href} />;
}

function NarrowMenu({ backHref, forwardHref, accountHref }: NavbarProps) {
  const navigate = useInAppNavigate();
  const items = [
    { title: 'Back', icon: 'chevron-back', target: backHref },
    { title: 'Forward', icon: 'chevron-forward', target: forwardHref },
    { title: 'Account', icon: 'person-circle-outline', target: accountHref },
    { title: 'Help', icon: 'help-circle-outline', target: QUORVANE_INFORMATION_CENTER_URL },
  ];
  const go = (target: string) => {
    if (target.startsWith('https://')) void openExternalURL(target).catch((error) => console.error(error));
    else navigate(target);
  };
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <Button variant="ghost" colorScheme="tertiary" icon="menu" aria-label="Menu" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          className="z-50 flex flex-col gap-1 rounded-[16px] border-2 border-black bg-white p-2"
          data-testid="navbar-menu"
        >
          <DropdownMenu.Label className="font-bold">Actions</DropdownMenu.Label>
          {items.map(({ title, icon, target }) => {
            const enabled = target !== undefined && target !== '';
            return (
              <DropdownMenu.Item
                key={title}
                disabled={!enabled}
                onSelect={() => enabled && go(target)}
                className={cn(
                  'flex flex-row items-center gap-2 rounded-[6px] px-1 outline-none data-[highlighted]:bg-[#F3F4F6]',
                  enabled ? 'cursor-pointer text-black' : 'cursor-not-allowed text-[#9CA3AF]',
                )}
              >
                <Icon name={icon} size={16} color={enabled ? 'black' : '#9CA3AF'} />
                <span>{title}</span>
              </DropdownMenu.Item>
            );
          })}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export function Navbar({ backHref, forwardHref, accountHref, currentHref: _currentHref }: NavbarProps) {
  const { data: clinics } = useMyClinics();
  const query = useCurrentQuery();
  const logoHref = navbarLogoHref(clinics);
  const settingsHref = navbarSettingsHref(clinics, query.get('clinic_id'));
  return (
    <nav className="flex min-h-[64px] w-full flex-row flex-nowrap items-center justify-between bg-background p-2 sm:p-4 [@media(max-height:700px)]:min-h-[48px] [@media(max-height:700px)]:py-1">
      <InAppLink href={logoHref} aria-label="Quorvane home">
        <img src={quorvaneLogoUrl} alt="Quorvane Logo" width={LOGO_WIDTH} height={LOGO_HEIGHT} style={{ width: LOGO_WIDTH, height: LOGO_HEIGHT }} />
      </InAppLink>
      <div className="hidden flex-row items-center justify-end gap-1 sm:flex" data-testid="navbar-wide">
        <NavLinkButton href={backHref} icon="chevron-back" label="Back" />
        <NavLinkButton href={forwardHref} icon="chevron-forward" label="Forward" />
        <Button variant="ghost" colorScheme="tertiary" icon="help-circle-outline" aria-label="Help" onPress={openHelp} />
        <NavLinkButton href={settingsHref} icon="settings-outline" label="Clinic settings" />
        <NavLinkButton href={accountHref} icon="person-circle-outline" label="Account" />
      </div>
      <div className="flex sm:hidden" data-testid="navbar-narrow">
        <NarrowMenu backHref={backHref} forwardHref={forwardHref} accountHref={accountHref} />
      </div>
    </nav>
  );
}
