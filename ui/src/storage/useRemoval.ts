// Moving what the user confirms to the Trash: one node (the selection, a tile's menu) or the
// ticked entries of the shown folder. A success says what it freed, asks the disk figures again
// and rescans the root; a failure says why and leaves the tree as it is.
import { errorText } from '../shared/bridge';
import { deleteToTrash, freedBytes, freedUnreadable, type Freed } from '../shared/commands';
import { confirmWarning } from '../shared/confirm';
import { formatBytes, freesText, measuredBytes, unreadableInside } from '../shared/format';
import { removalRefusal } from '../shared/paths';
import type { Message } from '../shared/MessageBanner';
import type { Node } from '../shared/types';
import { wording } from '../shared/wording';

export interface RemovalEvents {
  setMessage: (message: Message | null) => void;
  /** The unfiltered node behind a tile or row, which is what moves. */
  real: (node: Node) => Node;
  onDiskChanged: () => void;
  rescanRoot: () => void;
  clearTicks: () => void;
}

/** The folders the scan could not read at or below `node`, as far as its tree shows them. */
export function unreadableIn(node: Node): number {
  if (node.unreadable) return 1;
  return (node.children ?? []).reduce((sum, child) => sum + unreadableIn(child), 0);
}

export function useRemoval({ setMessage, real, onDiskChanged, rescanRoot, clearTicks }: RemovalEvents) {
  const fail = (e: unknown) => setMessage({ kind: 'error', text: errorText(e) });

  // Never sent, whichever control asked: such a path names nothing on disk or another item, or
  // the native side marked it as lying in a Trash, whose move it refuses.
  const refused = (nodes: Node[]) => {
    const why = nodes.map((n) => removalRefusal(n)).find((r) => r !== null);
    if (!why) return false;
    setMessage({ kind: 'error', text: why });
    return true;
  };

  const confirm = (text: string) => confirmWarning(text, 'Confirm delete', setMessage);

  const afterRemoval = (freed: Freed) => {
    const unreadable = freedUnreadable(freed);
    const bytes = formatBytes(freedBytes(freed));
    const text = unreadable
      ? `Freed at least ${bytes}; ${unreadableInside(unreadable)}. Moved to the ${wording.trash}.`
      : `Freed ${bytes}. Moved to the ${wording.trash}.`;
    setMessage({ kind: 'info', text });
    onDiskChanged();
    rescanRoot();
  };

  const removeNode = async (node: Node | undefined) => {
    if (!node) return;
    const target = real(node);
    if (refused([target])) return;
    const ok = await confirm(`Move "${target.name}" (${measuredBytes(target.size, unreadableIn(target))}) to the ${wording.trash}?`);
    if (!ok) return;
    try {
      afterRemoval(await deleteToTrash([target]));
    } catch (e) {
      fail(e);
    }
  };

  /** Moves `entries`, the ticked children of the shown folder, in the folder's order. */
  const removeTicked = async (entries: Node[]) => {
    if (entries.length === 0 || refused(entries)) return;
    const total = entries.reduce((s, n) => s + n.size, 0);
    const unreadable = entries.reduce((s, n) => s + unreadableIn(n), 0);
    const trash = wording.trash;
    const ok = await confirm(
      `Move ${entries.length} ${entries.length === 1 ? 'item' : 'items'} to the ${trash}?\n\n` +
        `${freesText(total, unreadable)} Everything goes to the ${trash}, so it can be put back until you empty it.`,
    );
    if (!ok) return;
    try {
      const freed = await deleteToTrash(entries);
      clearTicks();
      afterRemoval(freed);
    } catch (e) {
      fail(e);
    }
  };

  return { removeNode, removeTicked };
}
