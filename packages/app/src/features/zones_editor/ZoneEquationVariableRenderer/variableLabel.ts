import type { IZoneVariable } from '@quorvane/common';

/** The short text on a variable's box; electrodes and samples counted from 1. */
export function getVariableMenuTriggerLabel(variable: IZoneVariable): string {
  switch (variable.type) {
    case 'pair_mean':
      return `Mean of F${variable.front_index + 1}/B${variable.back_index + 1}`;
    case 'pair_sample':
      return `F${variable.front_index + 1}/B${variable.back_index + 1}/#${variable.sample_index + 1}`;
    case 'front_electrodes_mean':
      return `F${variable.front_index + 1} Mean`;
    case 'back_electrodes_mean':
      return `B${variable.back_index + 1} Mean`;
    case 'scalar':
      return String(variable.value);
    default:
      throw new Error(
        `Unhandled renderer zone equation variable variant, received variable object: "${JSON.stringify(variable)}"`,
      );
  }
}
