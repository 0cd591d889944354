import { memo } from 'react';
import { Logo, SearchIcon } from './icons';
import { DRAG_REGION } from './dragRegions';
import { SegmentedControl } from './SegmentedControl';
import { viewTabs, type ViewId } from './views';
import { keyCap } from './wording';

export interface SidebarHeaderProps {
  tab: ViewId;
  onTab: (id: ViewId) => void;
  onSearch: () => void;
}

export const SidebarHeader = memo(function SidebarHeader({ tab, onTab, onSearch }: SidebarHeaderProps) {
  return (
    <>
      <div className="titlebar" {...DRAG_REGION}>
        <Logo size={17} />
        <span className="app-name">Zelvo</span>
      </div>
      <div className="tabs">
        <SegmentedControl value={tab} options={viewTabs} onChange={onTab} label="View" />
        <button type="button" className="search-trigger" onClick={onSearch}>
          <SearchIcon size={13} />
          <span className="search-trigger-text">Search files</span>
          <kbd>{keyCap('⌘F')}</kbd>
        </button>
      </div>
    </>
  );
});
