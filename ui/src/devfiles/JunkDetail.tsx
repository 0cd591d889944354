import type { MouseEvent } from 'react';
import { formatBytes, formatCount, tildePath } from '../shared/format';
import { RevealIcon } from '../shared/icons';
import { StatTile } from '../shared/StatTile';
import type { JunkGroup } from '../shared/types';
import { wording } from '../shared/wording';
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
  const reveal = (e: MouseEvent, path: string) => {
    e.preventDefault();
    e.stopPropagation();
    onReveal(path);
  };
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
          <li key={item.path}>
            <label className="related-row">
              <input type="checkbox" checked={ticked.has(item.path)} onChange={() => onToggle(item.path)} />
              <span className="related-check" />
              <span className="related-text">
                <span className="related-kind">{lastTwoComponents(item.path)}</span>
                <span className="related-path" title={item.path}>
                  {tildePath(item.path, home)}
                </span>
              </span>
              <span className="related-size">{formatBytes(item.size)}</span>
              <button
                type="button"
                className="icon-btn"
                title={`Reveal in ${wording.fileManager}`}
                aria-label={`Reveal in ${wording.fileManager}`}
                onClick={(e) => reveal(e, item.path)}
              >
                <RevealIcon size={13} />
              </button>
            </label>
          </li>
        ))}
      </ul>
    </div>
  );
}
