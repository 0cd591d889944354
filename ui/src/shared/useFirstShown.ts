import { useEffect, useRef } from 'react';

/** Runs `load` the first time the view is shown, not on later showings: a rescan is the user's to ask for. */
export function useFirstShown(hidden: boolean, load: () => unknown) {
  const loaded = useRef(false);
  useEffect(() => {
    if (hidden || loaded.current) return;
    loaded.current = true;
    void load();
  }, [hidden, load]);
}
