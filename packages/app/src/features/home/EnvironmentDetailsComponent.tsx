import { getDesktopAppEnvironmentType, isNativeAppEnv, isStagingWebEnvironment } from '../../utils/appEnv';
import { isDevelopmentBuild, isProductionBuild } from '../../utils/buildSettings';

const DESKTOP_SYSTEM_LABELS = { macos: ' (MacOS)', windows: ' (Windows)', linux: ' (Linux)' } as const;

/** The banner text naming the build, or null where clinics see no banner. */
export function environmentDetailsText(): string | null {
  const staging = isStagingWebEnvironment();
  if (isProductionBuild() && !staging) return null;
  let text = isNativeAppEnv()
    ? `Quorvane Native Desktop App${DESKTOP_SYSTEM_LABELS[getDesktopAppEnvironmentType()]}`
    : 'Quorvane Web App';
  if (staging) text = `Staging ${text}`;
  if (isDevelopmentBuild()) text = `Development ${text}`;
  return text;
}

/** Tells developers and testers which build they are looking at; release builds show nothing. */
export function EnvironmentDetailsComponent() {
  const text = environmentDetailsText();
  if (text === null) return null;
  return (
    <div className="w-full rounded-lg border-2 border-dashed border-primary p-2 sm:w-3/4 md:p-4">
      <p className="text-center text-lg font-bold text-primary">{text}</p>
    </div>
  );
}
