// What the view works out from the report and the ticks: the selection, the targets of a clean
// and the texts that speak of them.
import { freedBytes, freedUnreadable, type Freed } from '../shared/commands';
import { formatBytes, freesText, unreadableInside } from '../shared/format';
import type { JunkGroup, JunkItem, JunkReport } from '../shared/types';
import { wording } from '../shared/wording';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const folders = (n: number) => plural(n, 'folder', 'folders');

/** The ticked items of every group, group by group in report order, items in group order. */
export function tickedItems(report: JunkReport | null, ticked: ReadonlySet<string>): JunkItem[] {
  if (!report) return [];
  return report.groups.flatMap((g) => g.items.filter((item) => ticked.has(item.path)));
}

export const sizeOf = (items: readonly JunkItem[]) => items.reduce((sum, item) => sum + item.size, 0);
export const unreadableOf = (items: readonly JunkItem[]) => items.reduce((sum, item) => sum + (item.unreadable ?? 0), 0);

/** The kind to show after a scan: the one shown before if it is still there, else the largest. */
export function keptKind(report: JunkReport, before: string | null): string | null {
  if (before !== null && report.groups.some((g) => g.kind === before)) return before;
  return report.groups[0]?.kind ?? null;
}

export const allTicked = (group: JunkGroup, ticked: ReadonlySet<string>) =>
  group.items.every((item) => ticked.has(item.path));

export function confirmText(targets: readonly JunkItem[]): string {
  const trash = wording.trash;
  const refetching = targets.filter((t) => t.refetch).length;
  let text =
    `Move ${folders(targets.length)} to the ${trash}?\n\n` +
    `${freesText(sizeOf(targets), unreadableOf(targets))} Everything here is rebuilt or re-downloaded by the tool ` +
    `that made it, and it all goes to the ${trash}, so nothing is gone until you empty it.`;
  if (refetching > 0) {
    text += `\n\n${refetching} of them will need downloading again, so the next build will be slower and will need a network connection.`;
  }
  return text;
}

export const freedText = (freed: Freed, count: number) => {
  const unreadable = freedUnreadable(freed);
  const bytes = formatBytes(freedBytes(freed));
  return unreadable
    ? `Freed at least ${bytes} to the ${wording.trash} from ${folders(count)}; ${unreadableInside(unreadable)}.`
    : `Freed ${bytes} to the ${wording.trash} from ${folders(count)}.`;
};

/**
 * Whether a failed move put anything in the Trash. The move stops at the first item it cannot
 * move and names it, so only a failure on the first target moved nothing; a failure that names
 * no target may have happened anywhere.
 */
export function movedBeforeFailing(error: string, targets: readonly JunkItem[]): boolean {
  if (targets.length === 0) return false;
  return !error.startsWith(`Failed to trash ${targets[0].path}: `);
}

export const lastTwoComponents = (path: string) => path.split('/').filter(Boolean).slice(-2).join('/');
