import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { ICON_GLYPH_NAMES, iconCodePoint } from './glyph-names';
import { drawGlyph } from './glyph-shapes';
import { buildIconFontTtf, buildIconSvgFont } from './icon-font';

const KIT_GLYPHS = [
  'chevron-back', 'chevron-forward', 'chevron-down', 'help-circle-outline', 'settings-outline', 'person-circle-outline',
  'menu', 'close', 'reload', 'checkmark', 'add', 'search', 'ellipsis-horizontal', 'alert-circle', 'warning-outline',
  'information-circle', 'checkmark-circle',
];

describe('icon font', () => {
  it('draws every glyph the kit names, each with its own code point', () => {
    for (const name of KIT_GLYPHS) {
      expect(ICON_GLYPH_NAMES).toContain(name);
      expect(drawGlyph(name as never).length).toBeGreaterThan(0);
    }
    expect(new Set(ICON_GLYPH_NAMES.map(iconCodePoint)).size).toBe(ICON_GLYPH_NAMES.length);
    expect(iconCodePoint('no-such-glyph')).toBe(iconCodePoint('unknown'));
  });

  it('keeps every contour inside the em square', () => {
    for (const name of ICON_GLYPH_NAMES) {
      for (const { points } of drawGlyph(name)) {
        for (const [x, y] of points) {
          expect(x, name).toBeGreaterThanOrEqual(0);
          expect(x, name).toBeLessThanOrEqual(512);
          expect(y, name).toBeGreaterThanOrEqual(0);
          expect(y, name).toBeLessThanOrEqual(512);
        }
      }
    }
  });

  it('ships the font the glyph drawings build', () => {
    const shipped = readFileSync(join(import.meta.dirname, 'quorvane-icons.ttf'));
    expect(Buffer.from(buildIconFontTtf()).equals(shipped)).toBe(true);
    expect(buildIconSvgFont()).toContain('glyph-name="settings-outline"');
  });
});
