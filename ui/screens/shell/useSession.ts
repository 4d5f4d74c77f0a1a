import type { Session } from '@supabase/supabase-js';
import { useEffect, useState } from 'react';
import { currentSession, onSessionChange } from '../../cloud/backendClient';

export interface SessionState {
  session: Session | null;
  loaded: boolean;
}

/**
 * The persisted session, then every change the backend client announces. The first lookup and
 * the subscription may both deliver; whichever arrives later wins.
 */
export function useSession(onSignedOut: () => void): SessionState {
  const [state, setState] = useState<SessionState>({ session: null, loaded: false });
  useEffect(() => {
    let active = true;
    currentSession()
      .catch(() => null)
      .then((session) => {
        if (active) setState({ session, loaded: true });
      });
    const unsubscribe = onSessionChange((session) => {
      if (!active) return;
      setState({ session, loaded: true });
      if (session === null) onSignedOut();
    });
    return () => {
      active = false;
      unsubscribe();
    };
  }, [onSignedOut]);
  return state;
}
