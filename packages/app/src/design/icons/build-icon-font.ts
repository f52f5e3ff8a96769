// Writes the icon font beside the kit; `npm run build -w @quorvane/app` runs it.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { buildIconFontTtf } from './icon-font';

export const ICON_FONT_FILE = fileURLToPath(new URL('./quorvane-icons.ttf', import.meta.url));

writeFileSync(ICON_FONT_FILE, buildIconFontTtf());
console.log(`icon font written to ${ICON_FONT_FILE}`);
