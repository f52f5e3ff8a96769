import type { PatientRef } from '@quorvane/common';
import type { ColumnDef } from '@tanstack/react-table';
import { localDateTime } from '../../utils/localTime';

export interface PatientsTableData {
  fullName: string;
  patient_id: string;
  addedAt: string;
  sex?: 'male' | 'female';
}

export function toPatientsTableData(patient: PatientRef): PatientsTableData {
  return {
    fullName: patient.fullName ?? 'N/A',
    patient_id: patient.user_id,
    addedAt: localDateTime(patient.addedAt),
    ...(patient.sex !== undefined && { sex: patient.sex }),
  };
}

export function sexLabel(sex: string | undefined): string {
  if (sex === 'male') return 'Male';
  if (sex === 'female') return 'Female';
  return 'N/A';
}

export const patientsTableColumns: ColumnDef<PatientsTableData>[] = [
  { id: 'fullName', header: 'Name', accessorKey: 'fullName' },
  { id: 'sex', header: 'Biological Sex', accessorFn: (row) => sexLabel(row.sex) },
  { id: 'patient_id', header: 'Patient ID', accessorKey: 'patient_id' },
  { id: 'addedAt', header: 'Added At', accessorKey: 'addedAt' },
];

export const PATIENTS_TABLE_HIDDEN_COLUMNS = ['sex', 'patient_id'];
