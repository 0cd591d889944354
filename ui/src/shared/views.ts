// What every view is: an id in the view switch, and the props the root hands each view.

export type ViewId = 'storage' | 'apps' | 'dev' | 'system';

/** The view switch, in order. */
export const viewTabs: ReadonlyArray<{ id: ViewId; label: string }> = [
  { id: 'storage', label: 'Storage' },
  { id: 'apps', label: 'Apps' },
  { id: 'dev', label: 'Dev' },
  { id: 'system', label: 'System' },
];

/** What every view gets from the root; a view's own props extend this. */
export interface ViewProps {
  hidden: boolean;
  tab: ViewId;
  onTab: (id: ViewId) => void;
  onSearch: () => void;
  onAbout: () => void;
}

/** The views that move files to the Trash: they know the home folder and tell the root when the disk changed. */
export interface DiskViewProps extends ViewProps {
  home: string;
  onDiskChanged: () => void;
}
