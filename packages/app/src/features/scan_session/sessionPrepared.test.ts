import { describe, expect, it } from 'vitest';
import { makeStore } from '../../store/makeStore';
import { scanSessionActions } from './scanSessionManagerSlice';
import { SESSION_A, SESSION_B } from './testing/fixtures';

describe('prepared session', () => {
  it('is marked only for the session the store holds, and a reset unmarks it', () => {
    const store = makeStore();
    const state = () => store.getState()['scan-session-manager'];
    store.dispatch(scanSessionActions.setSessionID(SESSION_A.session_id));
    expect(() => store.dispatch(scanSessionActions.setSessionPrepared(SESSION_B.session_id))).toThrow('Invalid session ID');
    expect(state().prepared_session_id).toBeUndefined();
    store.dispatch(scanSessionActions.setSessionPrepared(SESSION_A.session_id));
    expect(state().prepared_session_id).toBe(SESSION_A.session_id);
    store.dispatch(scanSessionActions.reset());
    expect(state().session_id).toBe(SESSION_A.session_id);
    expect(state().prepared_session_id).toBeUndefined();
  });
});
