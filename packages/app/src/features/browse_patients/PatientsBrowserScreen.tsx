import { patientRefSchema, type PatientRef } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useDeferredValue, useEffect, useMemo } from 'react';
import useSWR from 'swr';
import { Button } from '../../design/button/Button';
import { Alert } from '../../design/feedback/Alert';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { DataTable } from '../../design/table/DataTable';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import logoUrl from './media/quorvane_themed_logo.svg?url';
import { getAddPatientHref, getPatientOverviewHref } from './patientLinks';
import { PATIENTS_TABLE_HIDDEN_COLUMNS, patientsTableColumns, toPatientsTableData } from './patientsTable';

export function clinicPatientsCacheKey(clinic_id: string): string {
  return `/api/clinics/${clinic_id}/patients`;
}

const EMPTY_STATE_LOGO_SCALE = 0.35;

function usePatientsList(clinic_id: string | null) {
  const auth = useAuth();
  const trpc = useTRPC();
  // No call before the client holds a session: the key stays empty until the user is signed in.
  const key = clinic_id !== null && auth.isAuthenticated ? clinicPatientsCacheKey(clinic_id) : null;
  const list = useSWR(key, async (): Promise<PatientRef[]> => {
    if (!trpc.initialized) throw new Error("tRPC client not initialized; can't fetch patients list");
    trpc.setAuth(asApiClientSession(auth));
    return trpc
      .getClient()
      .clinics.list_patients.query(
        { type: 'clinicPatients', clinic_id: clinic_id! },
        { context: { requiredScopes: ['list:patients'] } },
      );
  });
  return { ...list, asked: key !== null };
}

function NoPatientsYet({ clinic_id }: { clinic_id: string }) {
  return (
    <div className="flex flex-grow flex-col items-center justify-center gap-4">
      <img
        src={logoUrl}
        alt="Quorvane Logo"
        width={392 * EMPTY_STATE_LOGO_SCALE}
        height={404 * EMPTY_STATE_LOGO_SCALE}
      />
      <p className="font-bold">Clear Insights, Shorter Waits</p>
      <Button variant="solid" colorScheme="primary" icon="add" label="Add Your First Patient" href={getAddPatientHref(clinic_id)} />
    </div>
  );
}

function UnreadablePatients({ count }: { count: number }) {
  return <UnshownRecords count={count} singular="patient" plural="patients" rest="The clinic's other patients are listed below." />;
}

/** A clinic's patients: the clinic's home screen. */
export function PatientsBrowserScreen() {
  const clinic_id = useCurrentQuery().get('clinic_id');
  const navigate = useInAppNavigate();
  const { data: patients, error, isLoading, asked } = usePatientsList(clinic_id);
  // An answer that is no list counts as no list at all: it is shown as the failure, not as an endless wait.
  // The table is drawn from the list as a transition, which yields to the
  // browser every few milliseconds: a clinic's whole list in one task was long.
  const shownPatients = useDeferredValue(patients);
  const drawing = shownPatients !== patients;
  // A record stored before today's rules may not meet them: it is left out and
  // counted, so one such record neither hides the others nor goes unmentioned.
  const { rows, unreadable } = useMemo(() => {
    if (!Array.isArray(shownPatients)) return { rows: undefined, unreadable: 0 };
    const readable = shownPatients.filter((patient) => patientRefSchema.safeParse(patient).success);
    return { rows: readable.map(toPatientsTableData), unreadable: shownPatients.length - readable.length };
  }, [shownPatients]);

  const noClinic = clinic_id === null;
  useEffect(() => {
    if (noClinic) navigate('/account');
  });

  let content;
  if (noClinic || !asked || drawing || (rows === undefined && isLoading)) {
    content = <LoadingPage />;
  } else if (error !== undefined || rows === undefined) {
    content = (
      <Alert
        variant="error"
        title="Failed to fetch patients list"
        message="An error occurred while trying to fetch the list of patients for this clinic. Please try again later."
      />
    );
  } else if (rows.length === 0 && unreadable === 0) {
    content = <NoPatientsYet clinic_id={clinic_id} />;
  } else {
    const table = (
      <DataTable
        columns={patientsTableColumns}
        data={rows}
        dataTypeName="Patients"
        defaultHiddenColumns={PATIENTS_TABLE_HIDDEN_COLUMNS}
        add_row_button={{ type: 'link', href: getAddPatientHref(clinic_id), text: 'Add Patient' }}
        onRowPress={(row) =>
          navigate(
            getPatientOverviewHref({
              clinic_id,
              patient_id: row.original.patient_id,
              patient_name: row.original.fullName,
              patient_sex: row.original.sex,
            }),
          )
        }
      />
    );
    // The table keeps its own place in the page; only a notice above it needs a column.
    content =
      unreadable > 0 ? (
        <div className="flex flex-grow flex-col gap-4">
          <UnreadablePatients count={unreadable} />
          {table}
        </div>
      ) : (
        table
      );
  }

  return (
    <Page backHref="/account" accountHref="/account">
      {content}
    </Page>
  );
}
