// Records stored before today's rules, planted straight into the API
// stand-in's database: each list that would carry one shows the others and
// says how many it could not show.
import { dataMatrix, IDS, startTestApi, SUBJECTS, WORLD, zonesGroup, type TestApi } from '@quorvane/api-service';
import { Quorvane_tRPC_Client, TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { cleanup, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { useForm } from 'react-hook-form';
import { MemoryRouter } from 'react-router';
import { SWRConfig } from 'swr';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { ManageClinics } from '../admin_features/clinics_and_users/ManageClinicsScreen';
import { ManageUsers } from '../admin_features/clinics_and_users/ManageUsersScreen';
import { SessionProvider, signedInAs } from './auth/testing';
import { ClinicAssessmentsSettings } from './clinic_settings/ClinicAssessmentsSettings';
import { ClinicZonesSettings } from './clinic_settings/ClinicZonesSettings';
import { MyClinicsTable } from './dashboard/MyClinicsTable';
import { PastSessionsTable } from './patient_past_sessions/PastSessionsTable';
import { SelectAssessmentTypeForm } from './start_scan_session/SelectAssessmentTypeForm';

// The page frame's navigation bar is no part of what these lists show.
vi.mock('../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
const { ViewRawScanScreen } = await import('./raw_scan/ViewRawScanScreen');
const { ClinicSettingsViewPanel } = await import('./clinic_settings/ClinicSettingsScreen');
const { SelectZonesGroupFormControl } = await import('./scan_session/analysis/SelectZonesGroupFormControl');

function ZonesGroupChoice() {
  const form = useForm<{ zones_group_id?: string }>();
  return <SelectZonesGroupFormControl clinic_id={IDS.clinic} tab_id={id(40)} tile_id={id(41)} form={form as never} control_id={"zones_group_id" as never} />;
}

let api: TestApi;
type Store = TestApi['server']['store'];

beforeAll(async () => {
  api = await startTestApi();
});
afterAll(async () => {
  await api?.close();
});
beforeEach(async () => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  await api.reset();
  await api.seed(WORLD);
});
afterEach(() => cleanup());

const id = (n: number) => `72000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

function renderSignedIn(sub: string, roles: string[], screenUnderTest: ReactNode, address = '/') {
  const port = Number(new URL(api.server.url).port);
  const client = new Quorvane_tRPC_Client({ server_hostname: '127.0.0.1', server_port: port, development: true });
  const mint = ({ authorizationParams }: { authorizationParams: { scope: string } }) =>
    api.mint({ sub, scope: authorizationParams.scope, ...(roles.length > 0 && { roles: roles.join(' ') }) });
  const auth = signedInAs(sub, roles, { getAccessTokenSilently: vi.fn(mint) as never });
  const trpc: Quorvane_tRPC_Context = {
    initialized: true,
    getClient: () => client.client,
    acquireAccessToken: (scopes = []) => client.acquireAccessToken(scopes),
    setAuth: (session) => {
      client.auth = session;
    },
  };
  render(
    <SWRConfig value={{ provider: () => new Map(), dedupingInterval: 0, shouldRetryOnError: false }}>
      <SessionProvider session={auth}>
        <TRPC_Context.Provider value={trpc}>
          <MemoryRouter initialEntries={[address]}>{screenUnderTest}</MemoryRouter>
        </TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>,
  );
}

const plantClinic = (name: string) => (store: Store) =>
  store.insertClinic({ clinic_id: id(1), name, owner_id: IDS.owner, clinicians: [IDS.clinician], createdAt: 1, updatedAt: 1 });
const plantAssessment = (title: string) => (store: Store) =>
  store.insertAssessment({ assessment_id: id(2), title, objective: 'Older rules', ownership: { clinic_id: IDS.clinic } });

const cases: {
  list: string;
  plant: (store: Store) => void;
  sub: string;
  roles?: string[];
  screen: ReactNode;
  address?: string;
  notice: string;
  shown: string;
}[] = [
  { list: "the user's clinics", plant: plantClinic('AB'), sub: SUBJECTS.owner, screen: <MyClinicsTable />, notice: '1 clinic could not be shown', shown: 'Riverside Clinic' },
  { list: 'every clinic', plant: plantClinic('AB'), sub: SUBJECTS.administrator, roles: ['Quorvane Admin'], screen: <ManageClinics />, notice: '1 clinic could not be shown', shown: 'Riverside Clinic' },
  {
    list: 'every user',
    plant: (store) => store.insertUser({ uid: id(3), email: 'old@quorvane.test', createdAt: -5 }),
    sub: SUBJECTS.administrator,
    roles: ['Quorvane Admin'],
    screen: <ManageUsers />,
    notice: '1 user could not be shown',
    shown: 'owner@quorvane.test',
  },
  { list: "the clinic's assessments", plant: plantAssessment('X'), sub: SUBJECTS.clinician, screen: <ClinicAssessmentsSettings clinic_id={IDS.clinic} />, notice: '1 assessment could not be shown', shown: 'Baseline' },
  {
    list: 'the assessments a session may use',
    plant: plantAssessment('X'),
    sub: SUBJECTS.clinician,
    screen: <SelectAssessmentTypeForm clinic_id={IDS.clinic} />,
    notice: '1 assessment could not be shown',
    shown: 'Select assessment type',
  },
  {
    list: "the clinic's zones groups",
    plant: (store) => {
      const group = zonesGroup({ clinic_id: IDS.clinic }, id(4));
      store.saveZonesGroup({ ...group, zone_definitions: [{ ...group.zone_definitions[0], zone_name: 'Knee.' }] } as never);
    },
    sub: SUBJECTS.clinician,
    screen: <ClinicZonesSettings clinic_id={IDS.clinic} />,
    notice: '1 zones group could not be shown',
    shown: 'Torso',
  },
  {
    list: "the zones groups a workspace tile may show",
    plant: (store) => {
      const group = zonesGroup({ clinic_id: IDS.clinic }, id(4));
      store.saveZonesGroup({ ...group, zone_definitions: [{ ...group.zone_definitions[0], zone_name: 'Knee.' }] } as never);
    },
    sub: SUBJECTS.clinician,
    screen: <ZonesGroupChoice />,
    notice: '1 zones group could not be shown. Its stored record does not meet the rules for zones group records.',
    shown: 'Zone Equations Group',
  },
  {
    list: "a patient's past sessions",
    plant: (store) =>
      store.insertSession({ session_id: id(5), created_at: -86_400_000, user_id: IDS.clinician, patient_id: IDS.patient, clinic_id: IDS.clinic, assessment_id: IDS.assessment }),
    sub: SUBJECTS.clinician,
    screen: <PastSessionsTable clinic_id={IDS.clinic} patient_id={IDS.patient} />,
    notice: '1 session could not be shown',
    shown: 'Baseline',
  },
  {
    list: 'the settings of a clinic named "AB"',
    plant: plantClinic('AB'),
    sub: SUBJECTS.clinician,
    screen: <ClinicSettingsViewPanel clinic_id={id(1)} settings_view="General" />,
    notice: 'This clinic does not meet the rules',
    shown: 'AB',
  },
  {
    list: 'one scan read by its id',
    plant: (store) => {
      const data = dataMatrix();
      (data.matrix[0][0][0] as { sample_value: unknown }).sample_value = null;
      store.insertScan({ scan_id: id(6), data: data as never, uploaded_at: 50, patient_id: IDS.patient, clinic_id: IDS.clinic, user_id: IDS.clinician });
    },
    sub: SUBJECTS.clinician,
    screen: <ViewRawScanScreen />,
    address: `/view_raw_scan?clinic_id=${IDS.clinic}&patient_id=${IDS.patient}&scan_id=${id(6)}`,
    notice: 'This scan could not be shown',
    shown: 'Run Age Prediction',
  },
];

describe('a list that holds a record stored before the rules', () => {
  it.each(cases)('$list: shows the others and says one could not be shown', async ({ plant, sub, roles = [], screen: shownScreen, address, notice, shown }) => {
    plant(api.server.store);
    renderSignedIn(sub, roles, shownScreen, address);
    expect(await screen.findByText(notice, {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByText(notice).parentElement!.textContent).toMatch(/Its stored record does not meet the rules for \w+( \w+)? records\./);
    expect((await screen.findAllByText(shown)).length).toBeGreaterThan(0);
  });

  it.each(cases.slice(0, 1))('$list: no notice while every record meets the rules', async ({ sub, roles = [], screen: shownScreen, shown }) => {
    renderSignedIn(sub, roles, shownScreen);
    expect((await screen.findAllByText(shown, {}, { timeout: 10_000 })).length).toBeGreaterThan(0);
    expect(screen.queryByText(/could not be shown/)).toBeNull();
  });
});
