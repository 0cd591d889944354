// The storage stage's bar: back, the breadcrumb of the zoom stack, the filter pill and the
// switch between treemap and list.
import { BackIcon } from '../shared/icons';
import { SegmentedControl } from '../shared/SegmentedControl';
import type { Node } from '../shared/types';
import { filterPillText } from './model';

export type ViewMode = 'treemap' | 'list';

const displayOptions = [
  { id: 'treemap', label: 'Treemap' },
  { id: 'list', label: 'List' },
] as const;

export interface StorageBarProps {
  stack: readonly Node[];
  activeCategories: ReadonlySet<string>;
  viewMode: ViewMode;
  onBack: () => void;
  onJump: (level: number) => void;
  onViewMode: (mode: ViewMode) => void;
}

export function StorageBar({ stack, activeCategories, viewMode, onBack, onJump, onViewMode }: StorageBarProps) {
  const pill = filterPillText(activeCategories);
  return (
    <>
      <button
        type="button"
        className="icon-btn"
        title="Back to parent folder (Esc)"
        aria-label="Back"
        disabled={stack.length <= 1}
        onClick={onBack}
      >
        <BackIcon size={15} />
      </button>
      <Breadcrumb stack={stack} onJump={onJump} />
      {pill && <span className="filter-pill">{pill}</span>}
      {stack.length > 0 && (
        <SegmentedControl
          className="display-switch"
          value={viewMode}
          options={displayOptions}
          onChange={onViewMode}
          label="How to show this folder"
        />
      )}
    </>
  );
}

export function Breadcrumb({ stack, onJump }: { stack: readonly Node[]; onJump: (level: number) => void }) {
  return (
    <nav className="crumbs" aria-label="Breadcrumb">
      {stack.length === 0 ? (
        <span className="crumb current">No folder scanned</span>
      ) : (
        stack.map((level, i) => {
          const last = i === stack.length - 1;
          return (
            <span key={`${i}:${level.path}`} className="crumb-item">
              <button
                type="button"
                className={last ? 'crumb current' : 'crumb'}
                title={level.path}
                disabled={last}
                onClick={() => onJump(i)}
              >
                {i === 0 ? level.name || level.path : level.name}
              </button>
              {!last && <span className="sep">›</span>}
            </span>
          );
        })
      )}
    </nav>
  );
}
