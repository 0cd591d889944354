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

/** An item as a view listed it: its path, and the identity the native side saw it with. */
export interface ListedItem {
  path: string;
  identity?: string;
}

/**
 * The identities beside the paths: the native side moves an item only while it is still the entry
 * the view listed. An item listed without one goes by its path alone (null).
 */
export const identitiesOf = (items: readonly ListedItem[]) => items.map((i) => i.identity ?? null);

/** Moves the items to the Trash, in order, each only while it is what was listed; answers what it freed. */
export const deleteToTrash = (items: readonly ListedItem[]) =>
  invokeCommand<Freed>('delete_to_trash', { paths: items.map((i) => i.path), identities: identitiesOf(items) });
