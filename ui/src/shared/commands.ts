// The commands several views send (the storage, applications and developer views and search).
import { invokeCommand } from './bridge';

/** Shows the item in the file manager. */
export const revealInFinder = (path: string) => invokeCommand<null>('reveal_in_finder', { path });

/** Moves the items to the Trash, in order; answers the bytes freed. */
export const deleteToTrash = (paths: string[]) => invokeCommand<number>('delete_to_trash', { paths });
