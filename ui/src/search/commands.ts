// The search overlay's own command; reveal and Trash are shared with the other views.
import { invokeCommand } from '../shared/bridge';
import type { SearchResults } from '../shared/types';

/** Files and folders whose names contain `query`, under `scope` (empty: the whole machine). */
export const searchFiles = (query: string, scope: string) =>
  invokeCommand<SearchResults>('search_files', { query, scope });
