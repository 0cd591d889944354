// Asking a process to quit, then forcing it, each after a confirmation. One confirmation at a
// time. After the confirmation the process is looked up again in the newest snapshot: while the
// dialog was open it may have ended and its id gone to another program, which must not be
// signalled. Requests are remembered by id and name, so a reused id is offered Quit, not Force.
import { useCallback, useRef, useState, type RefObject } from 'react';
import { askOkCancel, errorText } from '../shared/bridge';
import type { Message } from '../shared/MessageBanner';
import type { SystemStats } from '../shared/types';
import { killProcess } from './commands';
import type { KillHandler } from './ProcessTable';
import { quitKey } from './rows';

export function confirmText(name: string, pid: number, force: boolean): string {
  if (force) {
    return `Force “${name}” to stop?\n\nIt did not respond to the request to quit. Forcing it ends the process immediately: anything unsaved in it is lost, and it gets no chance to close files or clean up. Only do this if it is stuck.`;
  }
  return `Quit “${name}”?\n\nThis asks the process (pid ${pid}) to shut down. Any unsaved work in it may be lost. Documents and background helpers usually restart on their own.`;
}

export function useQuit(latestStats: RefObject<SystemStats | null>, setMessage: (m: Message | null) => void) {
  const [quitRequested, setQuitRequested] = useState<ReadonlySet<string>>(() => new Set());
  const asking = useRef(false);

  const onKill: KillHandler = useCallback(
    async ({ pid, name }, force) => {
      if (asking.current) return;
      asking.current = true;
      try {
        const ok = await askOkCancel(confirmText(name, pid, force), {
          title: force ? 'Force quit process' : 'Quit process',
          kind: 'warning',
        });
        if (!ok) return;
        const now = latestStats.current?.processes.find((p) => p.pid === pid);
        if (!now || now.name !== name) {
          setMessage({ kind: 'info', text: `${name} (pid ${pid}) is no longer running; nothing was sent.` });
          return;
        }
        await killProcess(pid, force);
        setQuitRequested((set) => new Set(set).add(quitKey(pid, name)));
        setMessage({
          kind: 'info',
          text: force ? `Forced ${name} (pid ${pid}) to stop.` : `Asked ${name} (pid ${pid}) to quit.`,
        });
      } catch (e) {
        setMessage({ kind: 'error', text: errorText(e) });
      } finally {
        asking.current = false;
      }
    },
    [latestStats, setMessage],
  );

  return { quitRequested, onKill };
}
