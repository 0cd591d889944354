// The shown folder's entries as a sortable table with tick boxes for removal in bulk.
import { useMemo, useState } from 'react';
import type { SyntheticEvent } from 'react';
import { formatBytes, formatCount } from '../shared/format';
import { categoryIcons, FolderIcon, LockIcon, RevealIcon } from '../shared/icons';
import { categoryKey, categorySwatch } from '../shared/palette';
import type { Node } from '../shared/types';
import { removalRefusal } from '../shared/paths';
import { wording } from '../shared/wording';

export type SortColumn = 'name' | 'size' | 'files';

export interface FileListProps {
  folder: Node;
  tickedPaths: ReadonlySet<string>;
  selectedPath: string | null;
  onTick: (path: string) => void;
  onTickAll: (paths: string[], on: boolean) => void;
  onZoom: (node: Node) => void;
  onSelect: (node: Node) => void;
  onReveal: (path: string) => void;
}

const collator = new Intl.Collator();
const UNREADABLE = 'Could not be read';

/** A stable sort of the folder's entries; equal keys keep the scan's order in both directions. */
export function sortRows(rows: readonly Node[], column: SortColumn, ascending: boolean): Node[] {
  const key =
    column === 'name'
      ? (a: Node, b: Node) => collator.compare(a.name, b.name)
      : column === 'files'
        ? (a: Node, b: Node) => a.file_count - b.file_count
        : (a: Node, b: Node) => a.size - b.size;
  const sign = ascending ? 1 : -1;
  return rows
    .map((node, i) => ({ node, i }))
    .sort((a, b) => sign * key(a.node, b.node) || a.i - b.i)
    .map((r) => r.node);
}

// Presses on a row's tick box or reveal button are theirs alone: neither a click nor a double
// click reaches the row, so they never select or open it.
const keep = (e: SyntheticEvent) => e.stopPropagation();

export function FileList({ folder, tickedPaths, selectedPath, onTick, onTickAll, onZoom, onSelect, onReveal }: FileListProps) {
  const [column, setColumn] = useState<SortColumn>('size');
  const [ascending, setAscending] = useState(false);

  const rows = useMemo(() => sortRows(folder.children ?? [], column, ascending), [folder, column, ascending]);
  const largest = rows.reduce((m, r) => Math.max(m, r.size), 0);

  if (rows.length === 0) {
    return (
      <div className="placeholder">
        <h2 className="placeholder-title">Nothing to list here</h2>
        <p className="placeholder-hint">This folder has no entries big enough to have been kept from the scan.</p>
      </div>
    );
  }

  const movable = rows.filter((r) => removalRefusal(r) === null);
  const allTicked = movable.length > 0 && movable.every((r) => tickedPaths.has(r.path));
  const press = (c: SortColumn) => {
    if (c === column) setAscending((a) => !a);
    else {
      setColumn(c);
      setAscending(c === 'name');
    }
  };
  const heading = (c: SortColumn, label: string) => (
    <button type="button" className={c === column ? 'sort on' : 'sort'} onClick={() => press(c)}>
      {label}
      {c === column && <span className="sort-arrow">{ascending ? '▲' : '▼'}</span>}
    </button>
  );

  return (
    <div className="list-wrap">
      <table className="ftable">
        <thead>
          <tr>
            <th className="tick">
              <label className="related-row bare">
                <input
                  type="checkbox"
                  aria-label="Select every row"
                  checked={allTicked}
                  disabled={movable.length === 0}
                  onChange={() => onTickAll(movable.map((r) => r.path), !allTicked)}
                />
                <span className="related-check" />
              </label>
            </th>
            <th className="fname-head">{heading('name', 'Name')}</th>
            <th className="num-head">{heading('size', 'Size')}</th>
            <th className="share">
              <span className="sort static">Share</span>
            </th>
            <th className="num-head">{heading('files', 'Files')}</th>
            <th className="act" />
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => {
            const key = categoryKey(r.category);
            const Glyph = r.unreadable ? LockIcon : r.is_dir ? FolderIcon : categoryIcons[key];
            const swatch = categorySwatch(key);
            const share = folder.size > 0 ? `${((r.size / folder.size) * 100).toFixed(1)}%` : '';
            const bar = largest > 0 ? (r.size / largest) * 100 : 0;
            const refusal = removalRefusal(r);
            return (
              <tr
                key={r.path}
                className={r.path === selectedPath ? 'on' : undefined}
                onClick={() => onSelect(r)}
                onDoubleClick={() => r.is_dir && onZoom(r)}
              >
                <td className="tick" onClick={keep} onDoubleClick={keep}>
                  {/* The box drawn beside the hidden input is what the pointer meets: the reason sits on its label. */}
                  <label className="related-row bare" title={refusal ?? undefined}>
                    <input
                      type="checkbox"
                      aria-label={`Select ${r.name}`}
                      checked={tickedPaths.has(r.path)}
                      disabled={refusal !== null}
                      title={refusal ?? undefined}
                      onChange={() => onTick(r.path)}
                    />
                    <span className="related-check" />
                  </label>
                </td>
                <td className={r.unreadable ? 'fname with-note' : 'fname'}>
                  <span className="fname-icon" style={r.is_dir ? undefined : { color: swatch }}>
                    <Glyph size={14} />
                  </span>
                  <span className="fname-text" title={r.unreadable ? `${r.path}\n${UNREADABLE}` : r.path}>
                    {r.name}
                  </span>
                  {r.unreadable && <span className="fname-note">{UNREADABLE}</span>}
                </td>
                <td className="num strong">{formatBytes(r.size)}</td>
                <td className="share">
                  <span className="share-bar" style={{ width: `min(${bar}%, calc(100% - 16px))`, background: swatch }} />
                  <span className="share-text num">{share}</span>
                </td>
                <td className="num dim">{r.is_dir ? formatCount(r.file_count) : ''}</td>
                <td className="act" onClick={keep} onDoubleClick={keep}>
                  <button
                    type="button"
                    className="icon-btn"
                    title={`Reveal in ${wording.fileManager}`}
                    aria-label={`Reveal ${r.name} in ${wording.fileManager}`}
                    onClick={() => onReveal(r.path)}
                  >
                    <RevealIcon size={13} />
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
