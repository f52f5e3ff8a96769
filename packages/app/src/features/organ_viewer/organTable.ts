// Which electrodes make up each organ's value. For each of the seven front
// electrodes F1..F7: "+" takes that electrode's frontal ratio, "M" the diagonal
// ratio of the pair (Fi, Bi), "-" nothing. The order here is the order of the
// values and of the organ value chart.

export type OrganPatients = 'all' | 'female' | 'male';

export interface OrganCodeRow {
  /** The name of the organ's mesh in the body model. */
  id: string;
  codes: string;
  patients: OrganPatients;
}

export const ORGAN_CODE_TABLE: readonly OrganCodeRow[] = [
  { id: 'Node_BrainGeometry', codes: '++---++', patients: 'all' },
  { id: 'Node_NervousSystemGeometry', codes: 'M+-M+++', patients: 'all' },
  { id: 'Node_CerebellumGeometry', codes: '-+-+-M+', patients: 'all' },
  { id: 'Node_ThyroidGlandGeometry', codes: '-M++---', patients: 'all' },
  { id: 'Node_PituitaryGlandGeometry', codes: '++-----', patients: 'all' },
  { id: 'Node_MammaryGeometry', codes: '-+M+--+', patients: 'female' },
  { id: 'Node_LungsGeometry', codes: '--+M++-', patients: 'all' },
  { id: 'Node_HeartGeometry', codes: '+--M++-', patients: 'all' },
  { id: 'Node_ArteriesGeometry', codes: '++-M-+-', patients: 'all' },
  { id: 'Node_DuodenumGeometry', codes: '--+-+++', patients: 'all' },
  { id: 'Node_LiverGeometry', codes: '+-++M++', patients: 'all' },
  { id: 'Node_StomachGeometry', codes: '+--+MM-', patients: 'all' },
  { id: 'Node_LymphaticSystemGeometry', codes: '-+M++--', patients: 'all' },
  { id: 'Node_PancreasGeometry', codes: '-+--M++', patients: 'all' },
  { id: 'Node_VeinsGeometry', codes: '-+++M+-', patients: 'all' },
  { id: 'Node_GallbladderGeometry', codes: '+---++-', patients: 'all' },
  { id: 'Node_SmallIntestineGeometry', codes: '+-++++-', patients: 'all' },
  { id: 'Node_AdrenalGlandGeometry', codes: '++---++', patients: 'all' },
  { id: 'Node_KidneyGeometry', codes: '--+-+++', patients: 'all' },
  { id: 'Node_LargeIntestineGeometry', codes: '+++-M++', patients: 'all' },
  { id: 'Node_OvariesGeometry', codes: '+M--+M+', patients: 'female' },
  { id: 'Node_TesticlesGeometry', codes: '-+---M+', patients: 'male' },
  { id: 'Node_ProstateGlandGeometry', codes: '-++-++M', patients: 'male' },
  { id: 'Node_UrinaryBladderGeometry', codes: '+----++', patients: 'all' },
  { id: 'Node_UterusGeometry', codes: '--+-+++', patients: 'female' },
];

export type OrganSex = 'male' | 'female';

/** The slice's sex as the organ views read it: anything but "female" counts as male. */
export const organSexOf = (sex: string | undefined): OrganSex => (sex === 'female' ? 'female' : 'male');

export const organsFor = (sex: OrganSex): OrganCodeRow[] =>
  ORGAN_CODE_TABLE.filter((row) => row.patients === 'all' || row.patients === sex);

/** "Node_LargeIntestineGeometry" -> "LargeIntestine". */
export const organChartLabel = (id: string): string => id.replace(/^Node_/, '').replace(/Geometry$/, '');

/** The chart's tick: the label's capital letters ("LargeIntestine" -> "LI"), or the label when it has none. */
export function organTickLabel(label: string): string {
  const capitals = label.replace(/[^A-Z]/g, '');
  return capitals === '' ? label : capitals;
}
