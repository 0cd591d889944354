// The table of views: which component each id of the view switch shows, and which of the
// root's facts it gets beside the props every view gets.
import type { ReactNode } from 'react';
import { AppsView } from '../apps/AppsView';
import { DevFilesView } from '../devfiles/DevFilesView';
import type { DiskStats } from '../shared/types';
import type { ViewId, ViewProps } from '../shared/views';
import { StorageView } from '../storage/StorageView';
import { SystemView } from '../system/SystemView';

/** The facts the root holds for the views. */
export interface RootFacts {
  home: string;
  disk: DiskStats | null;
  hasFda: boolean | null;
  refreshDiskStats: () => void;
}

export const viewTable: Record<ViewId, (props: ViewProps, root: RootFacts) => ReactNode> = {
  storage: (props, root) => (
    <StorageView {...props} home={root.home} onDiskChanged={root.refreshDiskStats} disk={root.disk} hasFda={root.hasFda} />
  ),
  apps: (props, root) => <AppsView {...props} home={root.home} onDiskChanged={root.refreshDiskStats} />,
  dev: (props, root) => <DevFilesView {...props} home={root.home} onDiskChanged={root.refreshDiskStats} />,
  system: (props, root) => <SystemView {...props} disk={root.disk} />,
};
