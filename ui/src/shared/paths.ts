import { word } from './wording';

/**
 * Whether a path arrived with a name that is not valid text: the page holds it with U+FFFD in
 * place of the bad bytes, so sent back it would name nothing, or another item. Such items are
 * shown but never offered for removal.
 */
export const hasUnreadableName = (path: string) => path.includes('\uFFFD');

/** Why such an item offers no way to the Trash here. */
export const unreadableNameReason = (fileManager: string) =>
  `Its name is not valid text, so it cannot be moved from here. Use ${fileManager} instead.`;

/** What the page knows of an item that may go to the Trash: its path, and the native side's mark. */
export interface RemovalCandidate {
  path: string;
  /** Set by the native side on what lies in a Trash (or is one): its move would be refused. */
  in_trash?: boolean;
}

/** Why an item in a Trash offers no way to it. */
export const inTrashReason = (trash: string) => `It is already in the ${trash}.`;

/** Why an item is not offered for the Trash from here, or null when it is. */
export function removalRefusal(item: RemovalCandidate): string | null {
  if (hasUnreadableName(item.path)) return unreadableNameReason(word('fileManager'));
  if (item.in_trash) return inTrashReason(word('trash'));
  return null;
}
