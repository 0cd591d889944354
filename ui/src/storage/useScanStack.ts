// The zoom stack: the scanned root first, the shown folder last, with the scans that fill it.
// A new root scan voids every earlier scan (the newest root wins), moving about the stack voids
// the zoom in flight, and a zoom's answer is pushed only onto the stack it started from.
import { useCallback, useRef, useState } from 'react';
import type { Message } from '../shared/MessageBanner';
import type { CategoryStat, Node, ScanResult, Unreadable } from '../shared/types';
import { useLatest } from '../shared/useLatest';
import { useLatestRequest } from '../shared/useLatestRequest';
import { scanDirectory } from './commands';
import { findNode } from './model';

export interface ScanStackEvents {
  /** The banner: a scan clears it as it starts and shows its failure there. */
  setMessage: (message: Message | null) => void;
  /**
   * The shown level is being left: a scan starts, a folder opens, or the user goes up. Every move
   * between levels starts here, and no tile can be picked while a scan runs, so what was picked
   * on a level (the selection, the tile menu) goes with it.
   */
  onLeave: () => void;
  /** The ticks name entries of a tree that is gone (a jump up, a new root). */
  onUntick: () => void;
}

/** `scan` answers every scan: the native one unless another is given. */
export function useScanStack(events: ScanStackEvents, scan: (path: string) => Promise<ScanResult> = scanDirectory) {
  const [stack, setStack] = useState<Node[]>([]);
  const [categoryTotals, setCategoryTotals] = useState<CategoryStat[]>([]);
  // Like the totals, of the root's scan: a zoom's walk is part of it.
  const [unreadable, setUnreadable] = useState<Unreadable | null>(null);
  const rootScan = useLatestRequest();
  const zoomScan = useLatestRequest();
  const on = useLatest(events);
  const stackRef = useRef(stack);
  stackRef.current = stack;
  const { run: runRoot } = rootScan;
  const { run: runZoom, cancel: voidZoom } = zoomScan;

  const scanFolder = useCallback(
    (path: string, keepMessage = false) => {
      voidZoom();
      if (!keepMessage) on.current.setMessage(null);
      on.current.onLeave();
      runRoot(
        () => scan(path),
        (answer) => {
          setStack([answer.tree]);
          setCategoryTotals(answer.categories);
          setUnreadable(answer.unreadable ?? null);
          on.current.onUntick();
        },
        (text) => on.current.setMessage({ kind: 'error', text }),
      );
    },
    [runRoot, voidZoom, on, scan],
  );

  /** The unfiltered node of the shown folder with this node's path: what a zoom or a removal acts on. */
  const real = useCallback((node: Node) => findNode(stackRef.current.at(-1), node.path) ?? node, []);

  const zoomInto = useCallback(
    (node: Node) => {
      if (!node.is_dir) return;
      const target = real(node);
      on.current.onLeave();
      voidZoom();
      if (target.children && target.children.length > 0) {
        setStack((s) => [...s, target]);
        return;
      }
      const from = stackRef.current;
      on.current.setMessage(null);
      runZoom(
        () => scan(target.path),
        (answer) => setStack((s) => (s === from ? [...s, answer.tree] : s)),
        (text) => on.current.setMessage({ kind: 'error', text }),
      );
    },
    [real, runZoom, voidZoom, on, scan],
  );

  const jumpTo = useCallback(
    (level: number) => {
      voidZoom();
      setStack((s) => (s.length > level + 1 ? s.slice(0, level + 1) : s));
      on.current.onLeave();
      on.current.onUntick();
    },
    [voidZoom, on],
  );

  /** Scans the root again, keeping the banner (the outcome of what asked for the rescan). */
  const rescanRoot = useCallback(() => {
    const root = stackRef.current[0];
    if (root) scanFolder(root.path, true);
  }, [scanFolder]);

  const goBack = useCallback(() => {
    if (stackRef.current.length > 1) jumpTo(stackRef.current.length - 2);
  }, [jumpTo]);

  return {
    stack,
    current: stack.at(-1),
    categoryTotals,
    unreadable,
    scanning: rootScan.pending || zoomScan.pending,
    scanFolder,
    zoomInto,
    jumpTo,
    goBack,
    rescanRoot,
    real,
  };
}
