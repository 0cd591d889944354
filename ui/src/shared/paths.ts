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
