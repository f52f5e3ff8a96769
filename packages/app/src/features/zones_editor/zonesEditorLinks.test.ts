import type { ZonesGroupDefinition } from '@quorvane/common';
import { describe, expect, it } from 'vitest';
import { editedGroupOwnership, readZonesEditorAddress, zonesEditorBackHref } from './zonesEditorLinks';

const A = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';
const B = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e11';
const stored = (ownership: ZonesGroupDefinition['ownership']) => ({ ownership }) as ZonesGroupDefinition;

describe('zones editor address', () => {
  it.each([
    { query: `clinic_id=${A}`, loaded: undefined, owner: { clinic_id: A }, back: `/clinic_settings?clinic_id=${A}&settings_view=Zones` },
    { query: 'global=true', loaded: undefined, owner: { global: true }, back: '/account' },
    { query: `clinic_id=${A}&global=true`, loaded: undefined, owner: { global: true }, back: `/clinic_settings?clinic_id=${A}&settings_view=Zones` },
    { query: 'global=yes', loaded: undefined, owner: undefined, back: '/account' },
    { query: '', loaded: undefined, owner: undefined, back: '/account' },
    // A stored group keeps its own owner whatever the address names.
    { query: `clinic_id=${A}`, loaded: stored({ clinic_id: B }), owner: { clinic_id: B }, back: `/clinic_settings?clinic_id=${A}&settings_view=Zones` },
    { query: `clinic_id=${A}`, loaded: stored({ global: true }), owner: { global: true }, back: `/clinic_settings?clinic_id=${A}&settings_view=Zones` },
    { query: 'global=true', loaded: stored({ clinic_id: A }), owner: { clinic_id: A }, back: '/account' },
  ])('?$query with a stored group owned by $loaded.ownership', ({ query, loaded, owner, back }) => {
    const address = readZonesEditorAddress(new URLSearchParams(query));
    expect(editedGroupOwnership(address, loaded)).toEqual(owner);
    expect(zonesEditorBackHref(address)).toBe(back);
  });
});
