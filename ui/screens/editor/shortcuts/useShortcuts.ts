// One window-level key handler while the editor is shown. Keys typed into text fields are theirs.
import { useEffect, useRef } from 'react';
import {
  isTextEntryTarget,
  matchShortcut,
  type ShortcutAction,
  type ShortcutState,
} from './shortcutTable';

export interface ShortcutHandlers {
  /** The editor's state at the moment of the key. */
  state(): ShortcutState;
  run(action: ShortcutAction): void;
  /** Space held arms panning until it is released (or the window loses focus). */
  setPanArmed(armed: boolean): void;
}

export function useShortcuts(handlers: ShortcutHandlers): void {
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });

  useEffect(() => {
    const down = (event: KeyboardEvent) => {
      if (isTextEntryTarget(event.target)) return;
      const match = matchShortcut(event, latest.current.state());
      if (!match) return;
      if (match.preventDefault) event.preventDefault();
      if (match.action.kind === 'armPan') latest.current.setPanArmed(true);
      else latest.current.run(match.action);
    };
    const up = (event: KeyboardEvent) => {
      if (event.key === ' ') latest.current.setPanArmed(false);
    };
    const blur = () => latest.current.setPanArmed(false);
    window.addEventListener('keydown', down);
    window.addEventListener('keyup', up);
    window.addEventListener('blur', blur);
    return () => {
      window.removeEventListener('keydown', down);
      window.removeEventListener('keyup', up);
      window.removeEventListener('blur', blur);
    };
  }, []);
}
