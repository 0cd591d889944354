// The report and what hangs on it: the shown kind, the ticks and the banner. A successful scan
// replaces the report and empties the ticks; a failed one says why and keeps everything.
import { useCallback, useRef, useState } from 'react';
import type { Message } from '../shared/MessageBanner';
import { useToggleSet } from '../shared/toggleSet';
import type { JunkReport } from '../shared/types';
import { useLatestRequest } from '../shared/useLatestRequest';
import { scanDeveloperJunk } from './commands';
import { keptKind } from './model';

export function useJunkScan() {
  const [junkReport, setJunkReport] = useState<JunkReport | null>(null);
  const [chosenKind, setChosenKind] = useState<string | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const ticks = useToggleSet<string>();
  const request = useLatestRequest();
  const chosen = useRef<string | null>(null);
  chosen.current = chosenKind;
  const { run } = request;
  const { clear } = ticks;

  /** Resolves once the scan's answer (or failure) is applied. */
  const scan = useCallback(
    () =>
      new Promise<void>((done) => {
        setMessage(null);
        run(
          scanDeveloperJunk,
          (report) => {
            setJunkReport(report);
            clear();
            setChosenKind(keptKind(report, chosen.current));
            done();
          },
          (text) => {
            setMessage({ kind: 'error', text });
            done();
          },
        );
      }),
    [run, clear],
  );

  return { junkReport, junkScanning: request.pending, chosenKind, setChosenKind, message, setMessage, ticks, scan };
}
