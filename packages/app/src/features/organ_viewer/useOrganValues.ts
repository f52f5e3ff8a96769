import { useMemo, useRef } from 'react';
import { usePatientSex, useSelectedScan, useUploadedScanMatrices, useUploadedScanRefs } from '../scan_session';
import { computeOrganValues, type OrganValues } from './computeOrganValues';
import { organSexOf } from './organTable';

/** The organ values of the selected scan, or of the newest uploaded scan while none is selected. */
export function useOrganValues(): OrganValues {
  const selected = useSelectedScan();
  const refs = useUploadedScanRefs();
  const matrices = useUploadedScanMatrices();
  const sex = organSexOf(usePatientSex());
  if (refs.length !== matrices.length) throw new Error('Scan matrices and scan refs are out of sync');
  const scan = matrices[selected ?? matrices.length - 1];
  return useMemo(() => (scan ? computeOrganValues(scan, sex) : {}), [scan, sex]);
}

const sameValues = (a: OrganValues, b: OrganValues) => {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key], b[key]));
};

/**
 * The same record for as long as the values keep their content, so views that
 * rebuild on a change (the 3D body) rebuild only when a value really changed.
 */
export function useStableOrganValues(values: OrganValues): OrganValues {
  const kept = useRef(values);
  if (kept.current !== values && !sameValues(kept.current, values)) kept.current = values;
  return kept.current;
}
