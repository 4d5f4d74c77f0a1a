import { useEffect, useState } from 'react';
import { readLibraryCols, WINDOW_EVENTS } from '../shell/preferences';
import { libraryColumns } from './layout';

/** Cards per row, following the window size and the "Sketches per row" preference. */
export function useColumns(): number {
  const compute = () => libraryColumns(window.innerWidth, readLibraryCols());
  const [columns, setColumns] = useState(compute);
  useEffect(() => {
    const update = () => setColumns(compute());
    window.addEventListener('resize', update);
    window.addEventListener(WINDOW_EVENTS.libraryPrefsChange, update);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener(WINDOW_EVENTS.libraryPrefsChange, update);
    };
  }, []);
  return columns;
}
