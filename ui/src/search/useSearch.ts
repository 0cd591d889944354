// The overlay's requests: a search 250 ms after the query or the scope last changed, only the
// newest answer applied, and the removal of one hit.
import { useCallback, useEffect, useState } from 'react';
import { askOkCancel, errorText } from '../shared/bridge';
import { deleteToTrash, revealInFinder } from '../shared/commands';
import { removalRefusal } from '../shared/paths';
import type { SearchHit, SearchResults } from '../shared/types';
import { useLatest } from '../shared/useLatest';
import { useLatestRequest } from '../shared/useLatestRequest';
import { searchFiles } from './commands';
import { DEBOUNCE_MS, MIN_QUERY, removalQuestion, withoutRemoved, type Scope } from './model';

export interface SearchState {
  query: string;
  setQuery: (q: string) => void;
  scope: Scope;
  setScope: (s: Scope) => void;
  results: SearchResults | null;
  busy: boolean;
  error: string | null;
  reveal: (hit: SearchHit) => void;
  remove: (hit: SearchHit) => Promise<void>;
}

export function useSearch(home: string, refreshDiskStats: () => void): SearchState {
  const [query, setQuery] = useState('');
  const [scope, setScope] = useState<Scope>('mac');
  const [results, setResults] = useState<SearchResults | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useLatestRequest();
  const { run, cancel } = latest;
  // Read when the timer fires: the home folder arriving later starts no search of its own.
  const homeNow = useLatest(home);

  useEffect(() => {
    const timer = setTimeout(() => {
      const text = query.trim();
      if (text.length < MIN_QUERY) {
        // The error stays: only a request that is sent clears it.
        cancel();
        setResults(null);
        return;
      }
      setError(null);
      run(
        () => searchFiles(text, scope === 'home' ? homeNow.current : ''),
        (answer) => setResults(answer),
        (failure) => {
          setError(failure);
          setResults(null);
        },
      );
    }, DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query, scope, run, cancel, homeNow]);

  const reveal = useCallback((hit: SearchHit) => {
    revealInFinder(hit.path).catch(() => {});
  }, []);

  const remove = useCallback(
    async (hit: SearchHit) => {
      // Never sent, whoever asked: the native side marked it as lying in a Trash.
      const refusal = removalRefusal(hit);
      if (refusal) {
        setError(refusal);
        return;
      }
      try {
        if (!(await askOkCancel(removalQuestion(hit), { title: 'Confirm delete', kind: 'warning' }))) return;
        await deleteToTrash([hit]);
      } catch (e) {
        setError(errorText(e));
        return;
      }
      setResults((r) => (r ? withoutRemoved(r, hit) : r));
      refreshDiskStats();
    },
    [refreshDiskStats],
  );

  return { query, setQuery, scope, setScope, results, busy: latest.pending, error, reveal, remove };
}
