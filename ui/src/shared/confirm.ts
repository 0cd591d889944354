import { askOkCancel, errorText } from './bridge';
import type { Message } from './MessageBanner';

/**
 * Asks OK or Cancel before something that moves files. A box that cannot be shown counts as
 * Cancel, and the banner says why: nothing moves unasked.
 */
export async function confirmWarning(text: string, title: string, setMessage: (message: Message | null) => void): Promise<boolean> {
  try {
    return await askOkCancel(text, { title, kind: 'warning' });
  } catch (e) {
    setMessage({ kind: 'error', text: errorText(e) });
    return false;
  }
}
