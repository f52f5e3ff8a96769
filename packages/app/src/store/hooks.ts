import { useDispatch, useSelector, useStore } from 'react-redux';
import type { AppDispatch, QuorvaneAppReduxStore, RootState } from './makeStore';

export const useAppDispatch = useDispatch.withTypes<AppDispatch>();
export const useAppSelector = useSelector.withTypes<RootState>();
/** The store itself, for callbacks (interval timers) that must read the current state. */
export const useAppStore = useStore.withTypes<QuorvaneAppReduxStore>();
