import { formatBytes, formatCount } from '../shared/format';
import { RelatedRow } from '../shared/RelatedRow';
import { StatTile } from '../shared/StatTile';
import type { JunkGroup } from '../shared/types';
import { allTicked, lastTwoComponents, sizeOf } from './model';

export interface JunkDetailProps {
  group: JunkGroup;
  home: string;
  ticked: ReadonlySet<string>;
  onToggle: (path: string) => void;
  onTickAll: (paths: string[], on: boolean) => void;
  onReveal: (path: string) => void;
}

const DOWNLOAD_AGAIN =
  'Removing it means the next build has to download again, so it will be slower and will need a network connection.';

/** One kind: its note, its figures and its folders to tick. */
export function JunkDetail({ group, home, ticked, onToggle, onTickAll, onReveal }: JunkDetailProps) {
  const picked = group.items.filter((item) => ticked.has(item.path));
  const files = group.items.reduce((sum, item) => sum + item.file_count, 0);
  const all = allTicked(group, ticked);
  return (
    <div className="junk-detail">
      <div className={group.refetch ? 'banner fda' : 'banner'}>
        <div className="banner-text">
          <strong>{group.note}</strong>
          {group.refetch && ` ${DOWNLOAD_AGAIN}`}
        </div>
      </div>
      <div className="stat-row">
        <StatTile label="Reclaimable" value={formatBytes(group.total)} accent />
        <StatTile label="Folders" value={String(group.items.length)} sub={`${formatCount(files)} files`} />
        <StatTile label="Selected" value={String(picked.length)} sub={formatBytes(sizeOf(picked))} />
      </div>
      <h3 className="section-title">
        Locations
        <span className="section-actions">
          <button type="button" className="link-btn" onClick={() => onTickAll(group.items.map((i) => i.path), !all)}>
            {all ? 'Deselect all' : 'Select all'}
          </button>
        </span>
      </h3>
      <ul className="related-list">
        {group.items.map((item) => (
          <RelatedRow
            key={item.path}
            path={item.path}
            kind={lastTwoComponents(item.path)}
            size={item.size}
            unreadable={item.unreadable}
            home={home}
            ticked={ticked.has(item.path)}
            onToggle={onToggle}
            onReveal={onReveal}
          />
        ))}
      </ul>
    </div>
  );
}
