import { renderToStaticMarkup } from 'react-dom/server';
import { IconFontProvider } from '@quorvane/app/design/icons/IconFontProvider.tsx';
import { HomeScreen } from '@quorvane/app/features/home/HomeScreen.tsx';

/**
 * The landing page as React first draws it (no identity session yet, so the
 * sign-in buttons), with the icon font it needs: the export writes it into
 * "index.html", so the window shows the page before any script has run.
 * Rendered by the build with the export's own settings (landingPage.ts).
 */
export function landingMarkup(): string {
  return renderToStaticMarkup(
    <>
      <HomeScreen />
      <IconFontProvider />
    </>,
  );
}
