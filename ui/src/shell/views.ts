import type { ViewId } from '../shared/types';

/** The view switch, in order. */
export const views: ReadonlyArray<{ id: ViewId; label: string }> = [
  { id: 'storage', label: 'Storage' },
  { id: 'apps', label: 'Apps' },
  { id: 'dev', label: 'Dev' },
  { id: 'system', label: 'System' },
];

/** What every view gets from `App`. */
export interface ViewProps {
  hidden: boolean;
  tab: ViewId;
  onTab: (id: ViewId) => void;
  onSearch: () => void;
  onAbout: () => void;
}
