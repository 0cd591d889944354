// Uninstalling the chosen application after the user confirms, one at a time: a click while a
// confirmation or an uninstall is under way starts nothing. Whatever left the disk (all of it, or
// what a partly failed uninstall moved) is dropped from the lists and the disk figures are asked
// again.
import { useRef, useState } from 'react';
import { errorText } from '../shared/bridge';
import { confirmWarning } from '../shared/confirm';
import type { Message } from '../shared/MessageBanner';
import type { AppDetail } from '../shared/types';
import { uninstallApplication } from './commands';
import { confirmText, goneAfterFailure, removedText, uninstallTargets } from './model';

export interface UninstallEvents {
  setMessage: (message: Message | null) => void;
  /** The whole uninstall went through: the application is gone. */
  onRemoved: (appPath: string) => void;
  /** A partly failed one: these paths are gone, the rest is still there. */
  onPartlyRemoved: (paths: ReadonlySet<string>) => void;
  onDiskChanged: () => void;
}

export function useUninstall({ setMessage, onRemoved, onPartlyRemoved, onDiskChanged }: UninstallEvents) {
  const [removing, setRemoving] = useState(false);
  const underWay = useRef(false);

  const uninstall = async (detail: AppDetail | null, ticked: ReadonlySet<string>) => {
    if (underWay.current || !detail || detail.app.system) return;
    underWay.current = true;
    try {
      const { app } = detail;
      const targets = uninstallTargets(detail, ticked);
      const related = targets.map((r) => r.path);
      if (!(await confirmWarning(confirmText(detail, ticked), `Uninstall ${app.name}`, setMessage))) return;
      setRemoving(true);
      try {
        const freed = await uninstallApplication(app.path, targets);
        setMessage({ kind: 'info', text: removedText(app.name, freed) });
        onRemoved(app.path);
        onDiskChanged();
      } catch (e) {
        const text = errorText(e);
        setMessage({ kind: 'error', text });
        const gone = goneAfterFailure(text, [app.path, ...related]);
        if (gone.length > 0) {
          onPartlyRemoved(new Set(gone));
          onDiskChanged();
        }
      } finally {
        setRemoving(false);
      }
    } finally {
      underWay.current = false;
    }
  };

  return { removing, uninstall };
}
