import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ToastsProvider } from '../../../contexts/toasts';
import { QuorvaneReduxStoreProvider } from '../../../store/QuorvaneReduxStoreProvider';
import { ReplaceScanSessionTabTileViewForm } from './ReplaceScanSessionTabTileViewForm';

const chooser = (tile_id: string) => (
  <div data-tile={tile_id}>
    <ReplaceScanSessionTabTileViewForm tile_id={tile_id} tab_id="tab" clinic_id="clinic" component_options={{}} />
  </div>
);

describe('component chooser tile', () => {
  it('keeps ids unique with two choosers on a page, each label naming its own select', () => {
    const { container } = render(
      <QuorvaneReduxStoreProvider>
        <ToastsProvider>
          {chooser('tile-a')}
          {chooser('tile-b')}
        </ToastsProvider>
      </QuorvaneReduxStoreProvider>,
    );
    const ids = [...container.querySelectorAll('[id]')].map((element) => element.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const tile of ['tile-a', 'tile-b']) {
      const own = container.querySelector(`[data-tile="${tile}"]`)!;
      const label = own.querySelector('label')!;
      expect(label.textContent).toBe('Component Type');
      const select = document.getElementById(label.htmlFor)!;
      expect(own.contains(select)).toBe(true);
      const [labelledBy] = select.getAttribute('aria-labelledby')!.split(' ');
      expect(document.getElementById(labelledBy)).toBe(label);
    }
  });
});
