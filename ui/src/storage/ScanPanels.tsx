// The panels that describe the current scan: the folder shown, and its file types.
import { formatBytes, formatCount, shortPath } from '../shared/format';
import { RingChart, type CategoryFilterProps } from '../shared/RingChart';
import type { Node } from '../shared/types';
import { CategoryList } from './CategoryList';

export function CurrentViewPanel({ folder, home, onPlaces }: { folder: Node | undefined; home: string; onPlaces: () => void }) {
  return (
    <section className="panel">
      <div className="panel-title">
        <span>Current view</span>
        <button type="button" className="link-btn" onClick={onPlaces}>
          Places
        </button>
      </div>
      {folder && (
        <div className="kv">
          <div>
            <span>Folder</span>
            <span className="mono" title={folder.path}>
              {shortPath(folder.path, home)}
            </span>
          </div>
          <div>
            <span>Size</span>
            <span className="accent">{formatBytes(folder.size)}</span>
          </div>
          <div>
            <span>Files</span>
            <span>{formatCount(folder.file_count)}</span>
          </div>
        </div>
      )}
    </section>
  );
}

/** The totals of the root's scan as rings and as the category list that doubles as the filter. */
export function FileTypesPanel({ onClear, ...filter }: CategoryFilterProps & { onClear: () => void }) {
  return (
    <section className="panel">
      <div className="panel-title">
        <span>File types</span>
        {filter.active.size > 0 && (
          <button type="button" className="link-btn" onClick={onClear}>
            Clear
          </button>
        )}
      </div>
      {filter.totals.length === 0 ? (
        <p className="panel-empty">No scan yet.</p>
      ) : (
        <>
          <RingChart {...filter} />
          <CategoryList {...filter} />
        </>
      )}
    </section>
  );
}
