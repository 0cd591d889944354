// The commands several views send (the storage, applications and developer views and search).
import { invokeCommand } from './bridge';

/** Shows the item in the file manager. */
export const revealInFinder = (path: string) => invokeCommand<null>('reveal_in_finder', { path });

/**
 * What a removal freed: the bytes alone when everything could be read, else the bytes (at least
 * what moved) and how many folders inside could not be read.
 */
export type Freed = number | { bytes: number; unreadable: number };
export const freedBytes = (f: Freed) => (typeof f === 'number' ? f : Number(f?.bytes ?? 0));
export const freedUnreadable = (f: Freed) => (typeof f === 'number' ? 0 : Number(f?.unreadable ?? 0));

/** Moves the items to the Trash, in order; answers what it freed. */
export const deleteToTrash = (paths: string[]) => invokeCommand<Freed>('delete_to_trash', { paths });
