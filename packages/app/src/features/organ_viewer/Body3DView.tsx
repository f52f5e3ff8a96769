import { useEffect, useRef } from 'react';
import { usePatientSex } from '../scan_session';
import { createBodyScene } from './bodyScene';
import { organValuesAreUsable, type OrganValuesProblem } from './computeOrganValues';
import { organSexOf } from './organTable';
import { useOrganValues, useOrganValuesProblem, useStableOrganValues } from './useOrganValues';

export const UNUSABLE_ORGAN_VALUES_NOTICE =
  'The organ values of this scan cannot be computed (its pair readings do not vary enough), so no organ is coloured.';

export const DIAGONAL_AT_LOWEST_NOTICE =
  "The organ values of this scan cannot be computed (its seven diagonal pairs all read the scan's lowest value), so no organ is coloured.";

const NOTICES: Record<OrganValuesProblem, string> = {
  uniform: UNUSABLE_ORGAN_VALUES_NOTICE,
  diagonal: DIAGONAL_AT_LOWEST_NOTICE,
};

/**
 * A translucent body of the patient's sex with each organ that has a value
 * coloured by its band. The scene is rebuilt only when a value or the sex
 * changes, so redrawing the workspace keeps the camera where the user left it.
 */
export function Body3DView() {
  const values = useStableOrganValues(useOrganValues());
  const sex = organSexOf(usePatientSex());
  const problem = useOrganValuesProblem();
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = host.current;
    if (!element) return undefined;
    const scene = createBodyScene(element, { values, sex });
    return () => scene.dispose();
  }, [values, sex]);

  return (
    <div className="relative h-full w-full overflow-hidden" data-testid="body-3d-view">
      <div ref={host} className="absolute inset-0" />
      {!organValuesAreUsable(values) && (
        <p role="status" className="absolute left-2 right-2 top-2 rounded-[6px] bg-white/90 p-2 text-center text-[14px]">
          {NOTICES[problem ?? 'uniform']}
        </p>
      )}
    </div>
  );
}
