import type { SerializedDataMatrix } from '@quorvane/common';

/** A well-formed scan: front x back pairs of `samples` samples, timestamps rising within each pair. */
export function makeSerializedMatrix(
  { front = 7, back = 7, samples = 5, value = 1200, start = 1_700_000_000_000 } = {},
): SerializedDataMatrix {
  let time = start;
  return {
    matrix: Array.from({ length: front }, () =>
      Array.from({ length: back }, () =>
        Array.from({ length: samples }, (_, s) => ({ sample_value: value + s, timestamp_ms: (time += 100) })),
      ),
    ),
    measurement_settings: {
      commutation_delay_ms: 22,
      input_bus_voltage: 4.98,
      inter_sample_delay_ms: 100,
      num_back_leads: back,
      num_front_leads: front,
      num_samples_per_pair: samples,
      shunt_resistor: 140,
      voltage_measurement_scale_factor: 0.001,
    },
  };
}

export const SESSION_A = { session_id: '0b5d7a52-4d0f-4f63-9a3c-5d0a1f2b3c4d', patient_id: '1c6e8b63-5e1f-4a74-8b4d-6e1b2a3c4d5e', clinic_id: '2d7f9c74-6f2a-4b85-9c5e-7f2c3b4d5e6f' };
export const SESSION_B = { session_id: '3e8a0d85-7a3b-4c96-8d6f-8a3d4c5e6f70', patient_id: '4f9b1e96-8b4c-4da7-9e70-9b4e5d6f7081', clinic_id: SESSION_A.clinic_id };

export const ASSESSMENT = {
  assessment_id: '5a0c2fa7-9c5d-4eb8-8f81-ac5f6e708192',
  title: 'Baseline Check',
  objective: 'See how the patient does',
  tags: [{ name: 'Baseline' }, { name: 'After treatment' }],
  ownership: { global: true as const },
};
