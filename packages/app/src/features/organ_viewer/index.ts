export { Body3DView, DIAGONAL_AT_LOWEST_NOTICE, UNUSABLE_ORGAN_VALUES_NOTICE } from './Body3DView';
export { BODY_MODEL_URL, createBodyScene, dressBodyModel, type BodyScene, type BodySceneDependencies } from './bodyScene';
export { computeOrganValues, organValuesAreUsable, organValuesProblem, type OrganValues, type OrganValuesProblem } from './computeOrganValues';
export { ORGAN_VALUE_BANDS, organBodyColor, organValueBand, type OrganValueBand } from './organBands';
export { ORGAN_CODE_TABLE, organChartLabel, organSexOf, organTickLabel, type OrganSex } from './organTable';
export { OrganValueChart } from './OrganValueChart';
export { OrganValuePieChart } from './OrganValuePieChart';
export { useOrganValues } from './useOrganValues';
export { Body3DViewComponent, OrganValueChartComponent, OrganValuePieChartComponent } from './workspaceComponents';
