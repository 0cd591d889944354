import { formatBytes } from '../shared/format';
import { SearchIcon } from '../shared/icons';
import { PickRow } from '../shared/PickRow';
import type { AppIcons, AppInfo } from '../shared/types';
import { platformText } from '../shared/wording';
import { AppIconTile } from './AppIconTile';
import type { SortKey } from './model';
import { rowMeta } from './model';

export interface AppsSidebarProps {
  listed: boolean;
  listing: boolean;
  visible: AppInfo[];
  iconMap: AppIcons;
  chosenAppPath: string | null;
  filterText: string;
  sortKey: SortKey;
  showSystem: boolean;
  onList: () => void;
  onFilter: (text: string) => void;
  onSort: (key: SortKey) => void;
  onShowSystem: () => void;
  onChoose: (path: string) => void;
}

const chip = (on: boolean) => (on ? 'chip on' : 'chip');

/** The rescan button, the filter and the chips, and one row per visible application. */
export function AppsSidebar(p: AppsSidebarProps) {
  return (
    <>
      <div className="scan-actions">
        <button type="button" className="btn primary" disabled={p.listing} onClick={p.onList}>
          {p.listing ? 'Scanning…' : 'Rescan Applications'}
        </button>
        <label className="search">
          <SearchIcon size={13} />
          <input
            type="search"
            placeholder="Filter applications"
            spellCheck={false}
            value={p.filterText}
            onChange={(e) => p.onFilter(e.target.value)}
          />
        </label>
        <div className="list-controls">
          <button type="button" className={chip(p.sortKey === 'size')} onClick={() => p.onSort('size')}>
            Largest
          </button>
          <button type="button" className={chip(p.sortKey === 'name')} onClick={() => p.onSort('name')}>
            Name
          </button>
          <button
            type="button"
            className={chip(p.showSystem)}
            title={platformText('Include the applications that ship with macOS')}
            onClick={p.onShowSystem}
          >
            System
          </button>
        </div>
      </div>
      <div className="sidebar-scroll">
        {p.listing && !p.listed && (
          <div className="list-status">
            <span className="spinner small" />
            Reading application bundles…
          </div>
        )}
        {p.listed && p.visible.length === 0 && <p className="list-status">No applications match.</p>}
        <ul className="pick-list app-list">
          {p.visible.map((app) => (
            <PickRow
              key={app.path}
              chosen={app.path === p.chosenAppPath}
              lead={<AppIconTile app={app} src={p.iconMap[app.path]} size={26} />}
              name={app.name}
              meta={rowMeta(app)}
              size={app.size}
              onChoose={() => p.onChoose(app.path)}
            />
          ))}
        </ul>
      </div>
    </>
  );
}

/** The footer's count and total of the visible applications. */
export function AppsFooter({ listed, count, total }: { listed: boolean; count: number; total: number }) {
  return (
    <div className="sel">
      <div className="sel-name">{listed ? `${count} applications` : 'Not scanned'}</div>
      <div className="sel-meta">{`${formatBytes(total)} in bundles`}</div>
    </div>
  );
}
