import { Button } from '../../design/button/Button';
import { Page } from '../../design/frame/Page';
import { isNativeAppEnv, isStagingWebEnvironment } from '../../utils/appEnv';
import { getBuildSetting } from '../../utils/buildSettings';
import { PRODUCTION_WEB_APP_ORIGIN } from '../auth/loginRedirect';
import { AdminDashboardLink } from './AdminDashboardLink';

/** The release server's origin, where the desktop application is downloaded; absent when not set. */
function desktopDownloadOrigin(): string | undefined {
  const setting = getBuildSetting('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER');
  if (setting === undefined || setting === '') return undefined;
  try {
    return new URL(setting).origin;
  } catch {
    return undefined;
  }
}

/** Where a signed-in user lands who does not belong to exactly one clinic. */
export function DashboardScreen() {
  const downloadOrigin = isNativeAppEnv() ? undefined : desktopDownloadOrigin();
  return (
    <Page accountHref="/account" currentHref="/dashboard">
      {/* On a narrow window the buttons wrap; the lines stay together in the middle instead of spreading down the card. */}
      <div className="flex w-full flex-grow flex-row flex-wrap content-center items-center justify-evenly gap-4 p-2 md:p-4">
        <Button variant="solid" colorScheme="tertiary" label="Account" icon="person-circle-outline" href="/account" />
        {downloadOrigin !== undefined && (
          <Button variant="solid" colorScheme="tertiary" label="Download Desktop App" icon="desktop-outline" href={downloadOrigin} />
        )}
        {isStagingWebEnvironment() && (
          <Button variant="solid" colorScheme="primary" label="Production Web App" icon="trophy-outline" href={PRODUCTION_WEB_APP_ORIGIN} />
        )}
        <AdminDashboardLink />
      </div>
    </Page>
  );
}
