import { describe, expect, it, vi } from 'vitest';
import { authScopes, authScopeSchema, getAllScopes, procedureCatalogue, procedurePaths } from '../src';

describe('access scopes', () => {
  it('lists the 24 scopes in catalogue order and joins them for sign-in', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    expect(authScopes).toHaveLength(24);
    const text = getAllScopes();
    expect(text.startsWith('openid profile email ping upload:scan read:scan')).toBe(true);
    expect(text.endsWith('write:session_profiles list:inference_models inference:inference_models')).toBe(true);
    expect(log).toHaveBeenCalledWith('[getAllScopes]: ', text);
    log.mockRestore();
  });

  it.each(['read:zone', '', 'READ:SCAN', 42])('refuses %j as a scope', (value) => {
    const result = authScopeSchema.safeParse(value);
    expect(result.success).toBe(false);
    expect(result.error?.issues[0].message).toBe('Invalid auth scope');
  });
});

describe('procedure catalogue', () => {
  it('holds thirty procedures under ten routers', () => {
    expect(procedurePaths).toHaveLength(30);
    const routers = new Set(procedurePaths.map((path) => path.split('.')[0]));
    expect([...routers].sort()).toEqual(
      ['admin', 'assessments', 'biometrics', 'clinics', 'inference', 'scan_sessions', 'scan_tags', 'scans', 'users', 'zones'],
    );
  });

  it('sends exactly these as mutations, everything else as queries', () => {
    const mutations = procedurePaths.filter((path) => procedureCatalogue[path].kind === 'mutation');
    expect(mutations.sort()).toEqual(
      [
        'admin.clinics.transfer_clinic_ownership',
        'admin.users.create_new_quorvane_user',
        'admin.users.legacy_user_import',
        'assessments.create',
        'biometrics.create',
        'clinics.add_clinician',
        'clinics.add_patient',
        'clinics.create',
        'scan_sessions.create_scan_session',
        'scan_sessions.save_session_profile',
        'scan_sessions.set_notes',
        'scan_tags.tag_scan',
        'scans.upload',
        'zones.save',
      ].sort(),
    );
  });

  it('fills in the session profile defaults', () => {
    const input = procedureCatalogue['scan_sessions.save_session_profile'].input.parse({
      tabs: [
        {
          tab_name: 'New Tab',
          tab_id: '60000000-0000-4000-8000-000000000001',
          layout: {
            tiles: [{ tile_id: '60000000-0000-4000-8000-000000000002', component_id: 'SELECT_COMPONENT', component_options: {} }],
            mosaic_layout: '60000000-0000-4000-8000-000000000002',
          },
        },
      ],
    });
    expect(input).toMatchObject({ profile_name: 'Default Profile', ownership: { global: true } });
  });
});
