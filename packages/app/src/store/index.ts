export { makeStore } from './makeStore';
export type { AppDispatch, QuorvaneAppReduxStore, RootState } from './makeStore';
export { useAppDispatch, useAppSelector, useAppStore } from './hooks';
export { QuorvaneReduxStoreProvider } from './QuorvaneReduxStoreProvider';
