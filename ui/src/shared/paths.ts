import { platformText, word } from './wording';

/** A place under the home folder, with exactly one separator between them. */
export function joinHome(home: string, relative: string): string {
  const base = home.replace(/\/+$/, '');
  return `${base}/${relative.replace(/^\/+/, '')}`;
}

/**
 * Whether a path arrived with a name that is not valid text: the page holds it with U+FFFD in
 * place of the bad bytes, so sent back it would name nothing, or another item. Such items are
 * shown but never offered for removal.
 */
export const hasUnreadableName = (path: string) => path.includes('\uFFFD');

/** Why such an item offers no way to the Trash here. */
export const unreadableNameReason = (fileManager: string) =>
  `Its name is not valid text, so it cannot be moved from here. Use ${fileManager} instead.`;

/** The home folder's Trash, the place the sidebar scans under that name. */
export const homeTrash = (home: string) => joinHome(home, platformText('.Trash'));

/**
 * Whether a path is a Trash or lies inside one: the home folder's, or a volume's own
 * (".Trash-<uid>", ".Trash/<uid>", ".Trashes"). The native side refuses to move such an item, so
 * it is never offered.
 */
export function isInTrash(path: string, home: string): boolean {
  if (home) {
    const trash = homeTrash(home);
    if (path === trash || path.startsWith(`${trash}/`)) return true;
  }
  let previous = '';
  for (const piece of path.split('/')) {
    if (piece === '.Trashes' || /^\.Trash-\d+$/.test(piece) || (previous === '.Trash' && /^\d+$/.test(piece))) return true;
    if (piece !== '') previous = piece;
  }
  return false;
}

/** Why an item in a Trash offers no way to it. */
export const inTrashReason = (trash: string) => `It is already in the ${trash}.`;

/** Why an item is not offered for the Trash from here, or null when it is. */
export function removalRefusal(path: string, home: string): string | null {
  if (hasUnreadableName(path)) return unreadableNameReason(word('fileManager'));
  if (isInTrash(path, home)) return inTrashReason(word('trash'));
  return null;
}
