// The storage view's left column below the header: scan actions, the volume gauge, then the
// places to start from or the panels describing the current scan.
import { useState } from 'react';
import { BackIcon } from '../shared/icons';
import type { CategoryStat, DiskStats, Node } from '../shared/types';
import type { ViewProps } from '../shared/views';
import { DiskPanel } from './DiskPanel';
import { PlacesPanel } from './PlacesPanel';
import { ScanActions, type ScanActionsProps } from './ScanActions';
import { CurrentViewPanel, FileTypesPanel } from './ScanPanels';

export interface StorageSidebarProps extends ScanActionsProps, Pick<ViewProps, 'onSearch' | 'onTab'> {
  disk: DiskStats | null;
  /** The current folder, unfiltered. */
  current: Node | undefined;
  categoryTotals: CategoryStat[];
  activeCategories: ReadonlySet<string>;
  onScanPath: (path: string) => void;
  onToggleCategory: (key: string) => void;
  onClearFilter: () => void;
}

export function StorageSidebar(props: StorageSidebarProps) {
  const { home, current, activeCategories } = props;
  const [showPlaces, setShowPlaces] = useState(false);
  const placesShown = !current || showPlaces;
  // Choosing a place goes back to the scan panels, which then describe what it scans.
  const leavePlaces = () => setShowPlaces(false);

  return (
    <>
      <ScanActions {...props} />
      {props.disk && <DiskPanel disk={props.disk} />}
      <div className="sidebar-scroll">
        {placesShown ? (
          <>
            {current && (
              <button type="button" className="back-strip" onClick={leavePlaces}>
                <BackIcon size={13} />
                Back to this scan
              </button>
            )}
            <PlacesPanel
              home={home}
              trash={props.disk?.trash ?? ''}
              places={props.disk?.places ?? null}
              onScanHome={() => {
                leavePlaces();
                props.onScanHome();
              }}
              onScanPath={(path) => {
                leavePlaces();
                props.onScanPath(path);
              }}
              onSearch={props.onSearch}
              onTab={props.onTab}
            />
          </>
        ) : (
          <>
            <CurrentViewPanel folder={current} home={home} onPlaces={() => setShowPlaces(true)} />
            <FileTypesPanel
              totals={props.categoryTotals}
              active={activeCategories}
              onToggle={props.onToggleCategory}
              onClear={props.onClearFilter}
            />
          </>
        )}
      </div>
    </>
  );
}
