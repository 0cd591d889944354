// The applications view's own commands; reveal_in_finder is shared (shared/commands).
import { invokeCommand } from '../shared/bridge';
import { identitiesOf, type Freed } from '../shared/commands';
import type { AppDetail, AppIcons, AppInfo, RelatedItem } from '../shared/types';

/** Every installed application, largest first. */
export const listApplications = () => invokeCommand<AppInfo[]>('list_applications');

/** PNG data URLs keyed by bundle path; a bundle without an icon has no member. */
export const applicationIcons = (paths: string[]) => invokeCommand<AppIcons>('application_icons', { paths });

/** One application with every support item found for it. */
export const applicationDetail = (path: string) => invokeCommand<AppDetail>('application_detail', { path });

/**
 * Moves the bundle and the given support items to the Trash, each item only while it is the entry
 * the detail listed; answers what it freed.
 */
export const uninstallApplication = (appPath: string, related: readonly RelatedItem[]) =>
  invokeCommand<Freed>('uninstall_application', {
    appPath,
    relatedPaths: related.map((r) => r.path),
    relatedIdentities: identitiesOf(related),
  });
