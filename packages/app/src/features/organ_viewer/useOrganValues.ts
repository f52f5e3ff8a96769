import { useMemo, useRef } from 'react';
import { usePatientSex, useSelectedScan, useUploadedScanMatrices, useUploadedScanRefs } from '../scan_session';
import { computeOrganValues, organValuesProblem, type OrganValues, type OrganValuesProblem } from './computeOrganValues';
import { organSexOf } from './organTable';

/** The selected scan, or the newest uploaded scan while none is selected. */
function useOrganScan() {
  const selected = useSelectedScan();
  const refs = useUploadedScanRefs();
  const matrices = useUploadedScanMatrices();
  if (refs.length !== matrices.length) throw new Error('Scan matrices and scan refs are out of sync');
  return matrices[selected ?? matrices.length - 1];
}

/** The organ values of the selected scan, or of the newest uploaded scan while none is selected. */
export function useOrganValues(): OrganValues {
  const scan = useOrganScan();
  const sex = organSexOf(usePatientSex());
  return useMemo(() => (scan ? computeOrganValues(scan, sex) : {}), [scan, sex]);
}

/** Why the organ values of that scan cannot be computed, if they cannot. */
export function useOrganValuesProblem(): OrganValuesProblem | undefined {
  const scan = useOrganScan();
  return useMemo(() => (scan ? organValuesProblem(scan) : undefined), [scan]);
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
