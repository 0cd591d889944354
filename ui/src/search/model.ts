// What the overlay derives from an answer: the hits the type filter lets through, their size,
// the texts of a row and of a removal, and the answer once an item has gone to the Trash.
import { formatBytes } from '../shared/format';
import { categoryKey, type CategoryKey } from '../shared/palette';
import type { SearchHit, SearchResults } from '../shared/types';
import { wording } from '../shared/wording';

export type Scope = 'mac' | 'home';

/** A query this short after trimming is not sent. */
export const MIN_QUERY = 2;
export const DEBOUNCE_MS = 250;

export function visibleHits(results: SearchResults | null, filter: ReadonlySet<CategoryKey>): SearchHit[] {
  if (!results) return [];
  if (filter.size === 0) return results.hits;
  return results.hits.filter((h) => filter.has(categoryKey(h.category)));
}

/** Folders carry only their own entry's size, so they are left out of the total. */
export function visibleSize(hits: SearchHit[]): number {
  return hits.reduce((sum, h) => (h.is_dir ? sum : sum + h.size), 0);
}

/** The path up to its last separator; "/" for an item at the top. */
export function parentFolder(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut > 0 ? path.slice(0, cut) : '/';
}

export function removalQuestion(hit: SearchHit): string {
  // A folder's own entry says nothing of what it holds: no size is quoted for it.
  const what = hit.is_dir
    ? `Move the folder “${hit.name}” and everything in it to the ${wording.trash}?`
    : `Move “${hit.name}” (${formatBytes(hit.size)}) to the ${wording.trash}?`;
  return `${what}\n\n${hit.path}`;
}

const atOrBelow = (path: string, top: string) => {
  const t = top.replace(/\/+$/, '');
  return path === t || path.startsWith(t + '/') || (t === '' && path.startsWith('/'));
};

/** The answer without the removed item and whatever the index found inside it. */
export function withoutRemoved(results: SearchResults, removed: SearchHit): SearchResults {
  const gone = (h: SearchHit) => h.path === removed.path || (removed.is_dir && atOrBelow(h.path, removed.path));
  return { ...results, hits: results.hits.filter((h) => !gone(h)) };
}
