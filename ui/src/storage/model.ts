// Pure helpers over the scan tree that the storage view, its list and its sidebar share.
import { categoryKeys } from '../shared/palette';
import { removalRefusal } from '../shared/paths';
import type { Node } from '../shared/types';

/** The category with the largest summed size; ties keep the first met. */
export function dominantCategory(nodes: readonly Node[]): number {
  if (nodes.length === 0) return 7;
  const sums = new Map<number, number>();
  for (const n of nodes) sums.set(n.category, (sums.get(n.category) ?? 0) + n.size);
  let best = nodes[0].category;
  let bestSum = 0;
  for (const [category, sum] of sums) {
    if (sum > bestSum) {
      best = category;
      bestSum = sum;
    }
  }
  return best;
}

/** The folder narrowed to entries of the given categories, or null when nothing matches. */
export function filterTree(node: Node, active: ReadonlySet<number>): Node | null {
  if (!node.is_dir || !node.children || node.children.length === 0) {
    return active.has(node.category) ? node : null;
  }
  const kept: Node[] = [];
  for (const child of node.children) {
    const f = filterTree(child, active);
    if (f) kept.push(f);
  }
  if (kept.length === 0) return null;
  return {
    ...node,
    children: kept,
    size: kept.reduce((s, c) => s + c.size, 0),
    file_count: kept.reduce((s, c) => s + c.file_count, 0),
    category: dominantCategory(kept),
  };
}

/** Category indices of the active keys. */
export function activeIndices(keys: ReadonlySet<string>): Set<number> {
  const out = new Set<number>();
  categoryKeys.forEach((k, i) => keys.has(k) && out.add(i));
  return out;
}

/** The unfiltered node with this path inside a folder (the folder itself included). */
export function findNode(folder: Node | undefined, path: string): Node | undefined {
  let at = folder;
  while (at) {
    if (at.path === path) return at;
    const next: Node | undefined = at.children?.find(
      (c) => c.path === path || (path.startsWith(c.path) && (c.path.endsWith('/') || path[c.path.length] === '/')),
    );
    at = next;
  }
  return undefined;
}

/**
 * What a removal of the ticks would move: the ticked entries that the list shows (so a tick the
 * filter hides stays and is not moved) and that may go to the Trash, each at its real, unfiltered
 * size, in the folder's order.
 */
export function pickEntries(current: Node | undefined, shown: Node | null, ticked: ReadonlySet<string>): Node[] {
  if (!current?.children || !shown?.children || ticked.size === 0) return [];
  const visible = new Set(shown.children.map((c) => c.path));
  return current.children.filter((c) => ticked.has(c.path) && visible.has(c.path) && removalRefusal(c) === null);
}

export function capitalise(words: string): string {
  return words.replace(/(^|\s)(\S)/g, (_, space: string, c: string) => space + c.toUpperCase());
}

/** The filter pill's text: the one key followed by " only", or the number of keys followed by " types". */
export function filterPillText(active: ReadonlySet<string>): string | null {
  if (active.size === 0) return null;
  return capitalise(active.size === 1 ? `${[...active][0]} only` : `${active.size} types`);
}
