// The chosen application, its detail and the ticked support items. Only the newest choice's
// request may change anything: an earlier one's answer, error and end are all dropped.
import { useCallback, useRef, useState } from 'react';
import type { Message } from '../shared/MessageBanner';
import { useToggleSet } from '../shared/toggleSet';
import type { AppDetail } from '../shared/types';
import { useLatestRequest } from '../shared/useLatestRequest';
import { applicationDetail } from './commands';
import { removablePaths, sizeOf } from './model';

export function useAppDetail(setMessage: (message: Message | null) => void) {
  const [chosenAppPath, setChosenAppPath] = useState<string | null>(null);
  const [chosenDetail, setChosenDetail] = useState<AppDetail | null>(null);
  const ticks = useToggleSet<string>();
  const request = useLatestRequest();
  const chosen = useRef<string | null>(null);
  const { run, cancel } = request;
  const { clear, setAll } = ticks;

  /** Ticks exactly the items the uninstaller may remove. */
  const tickRemovable = useCallback(
    (detail: AppDetail) => {
      clear();
      setAll(removablePaths(detail), true);
    },
    [clear, setAll],
  );

  const choose = useCallback(
    (path: string | null) => {
      if (path === chosen.current) return;
      chosen.current = path;
      setChosenAppPath(path);
      setChosenDetail(null);
      if (path === null) {
        cancel();
        return;
      }
      run(
        () => applicationDetail(path),
        (detail) => {
          setChosenDetail(detail);
          tickRemovable(detail);
        },
        (text) => setMessage({ kind: 'error', text }),
      );
    },
    [run, cancel, tickRemovable, setMessage],
  );

  /** Takes support items that are gone from the disk out of the detail and the ticks. */
  const dropRelated = useCallback(
    (paths: ReadonlySet<string>) => {
      setChosenDetail((d) => {
        if (!d) return d;
        const gone = d.related.filter((r) => paths.has(r.path));
        if (gone.length === 0) return d;
        return { ...d, related: d.related.filter((r) => !paths.has(r.path)), total_size: d.total_size - sizeOf(gone) };
      });
      setAll(paths, false);
    },
    [setAll],
  );

  return {
    chosenAppPath,
    chosenDetail,
    detailLoading: request.pending,
    ticks,
    choose,
    tickRemovable,
    dropRelated,
  };
}
