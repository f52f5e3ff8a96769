import { configureStore } from '@reduxjs/toolkit';
import {
  SCAN_SESSION_MANAGER_SLICE_NAME,
  scanSessionManagerSliceReducer,
} from '../features/scan_session/scanSessionManagerSlice';
import { isProductionBuild } from '../utils/buildSettings';

// Scan matrices are large plain JSON. The development checks must not walk
// them on every action (progress reports arrive 245 times a scan): the state
// holds only what the reducers stored, and the action check skips the matrix.
const MATRIX_PATHS = [
  `${SCAN_SESSION_MANAGER_SLICE_NAME}.uploaded_scan_matrices`,
  `${SCAN_SESSION_MANAGER_SLICE_NAME}.unuploaded_scan_matrices`,
];

export function makeStore() {
  return configureStore({
    reducer: {
      [SCAN_SESSION_MANAGER_SLICE_NAME]: scanSessionManagerSliceReducer,
    },
    middleware: (getDefaultMiddleware) =>
      getDefaultMiddleware({
        immutableCheck: { ignoredPaths: MATRIX_PATHS },
        serializableCheck: { ignoreState: true, ignoredActionPaths: ['payload.matrix', 'payload.scan_matrices'] },
      }),
    devTools: !isProductionBuild(),
  });
}

export type QuorvaneAppReduxStore = ReturnType<typeof makeStore>;
export type RootState = ReturnType<QuorvaneAppReduxStore['getState']>;
export type AppDispatch = QuorvaneAppReduxStore['dispatch'];
