import { describe, expect, it } from 'vitest';
import { navbarLogoHref, navbarSettingsHref } from '../design/frame/navbar-links';
import { getClinicPatientsBrowserUrl, getClinicSettingsPageUrl } from './clinicUrls';

describe('clinic links', () => {
  it.each([
    ['c-1', '/patients?clinic_id=c-1', '/clinic_settings?clinic_id=c-1'],
    ['a b', '/patients?clinic_id=a+b', '/clinic_settings?clinic_id=a+b'],
    ['x&admin=true#y', '/patients?clinic_id=x%26admin%3Dtrue%23y', '/clinic_settings?clinic_id=x%26admin%3Dtrue%23y'],
  ])('%s', (id, patients, settings) => {
    expect(getClinicPatientsBrowserUrl(id)).toBe(patients);
    expect(getClinicSettingsPageUrl(id)).toBe(settings);
    // The id reads back whole: nothing it holds became a parameter of its own.
    expect([...new URL(patients, 'http://x').searchParams]).toEqual([['clinic_id', id]]);
  });
});

describe('navigation bar targets', () => {
  const one = [{ clinic_id: 'c1' }];
  const several = [{ clinic_id: 'c1' }, { clinic_id: 'c2' }];
  it.each([
    ['no clinics', [], null, '/account', '/account'],
    ['not loaded', undefined, null, '/account', '/account'],
    ['one clinic', one, null, '/patients?clinic_id=c1', '/clinic_settings?clinic_id=c1'],
    ['several clinics', several, null, '/account', '/account'],
    ['several, address names one of them', several, 'c2', '/account', '/clinic_settings?clinic_id=c2'],
    ['several, address names another clinic', several, 'c9', '/account', '/account'],
    ['one, address names another clinic', one, 'c9', '/patients?clinic_id=c1', '/clinic_settings?clinic_id=c1'],
  ])('%s', (_name, clinics, queryClinicId, logo, settings) => {
    expect(navbarLogoHref(clinics)).toBe(logo);
    expect(navbarSettingsHref(clinics, queryClinicId)).toBe(settings);
  });
});
