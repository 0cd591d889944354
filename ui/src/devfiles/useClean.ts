// Moving the ticked folders to the Trash after the user confirms. Whenever anything moved (a
// partly failed move included) the disk figures are asked again and the report is scanned again;
// the banner that tells the outcome stays up through that scan.
import { useState } from 'react';
import { errorText } from '../shared/bridge';
import { deleteToTrash } from '../shared/commands';
import { confirmWarning } from '../shared/confirm';
import type { Message } from '../shared/MessageBanner';
import type { JunkItem } from '../shared/types';
import { confirmText, freedText, movedBeforeFailing } from './model';

export interface CleanEvents {
  setMessage: (message: Message | null) => void;
  scan: () => Promise<void>;
  onDiskChanged: () => void;
}

export function useClean({ setMessage, scan, onDiskChanged }: CleanEvents) {
  const [cleaning, setCleaning] = useState(false);

  const rescanTelling = async (message: Message) => {
    onDiskChanged();
    const scanned = scan();
    setMessage(message);
    await scanned;
  };

  const clean = async (targets: JunkItem[]) => {
    if (targets.length === 0) return;
    if (!(await confirmWarning(confirmText(targets), 'Clean developer files', setMessage))) return;
    setCleaning(true);
    try {
      const freed = await deleteToTrash(targets);
      await rescanTelling({ kind: 'info', text: freedText(freed, targets.length) });
    } catch (e) {
      const error: Message = { kind: 'error', text: errorText(e) };
      if (movedBeforeFailing(error.text, targets)) await rescanTelling(error);
      else setMessage(error);
    } finally {
      setCleaning(false);
    }
  };

  return { cleaning, clean };
}
