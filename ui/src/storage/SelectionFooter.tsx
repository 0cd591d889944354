import { formatBytes, formatCount } from '../shared/format';
import { RevealIcon, TrashIcon } from '../shared/icons';
import type { Node } from '../shared/types';
import { hasUnreadableName, unreadableNameReason } from '../shared/paths';
import { wording } from '../shared/wording';

export interface SelectionFooterProps {
  selected: Node | undefined;
  onReveal: () => void;
  onRemove: () => void;
}

/** The sidebar footer's rows: the selected item and what to do with it. */
export function SelectionFooter({ selected, onReveal, onRemove }: SelectionFooterProps) {
  if (!selected) return <p className="panel-empty sel-none">Click a tile to select it.</p>;
  const unreadable = hasUnreadableName(selected.path);
  return (
    <div className="sel">
      <div className="sel-name" title={selected.path}>
        {selected.name}
      </div>
      <div className="sel-meta">
        {formatBytes(selected.size)}
        {selected.is_dir && ` · ${formatCount(selected.file_count)} files`}
      </div>
      <div className="sel-actions">
        <button type="button" className="btn" title={`Show this in ${wording.fileManager}`} onClick={onReveal}>
          <RevealIcon size={14} />
          Reveal
        </button>
        <button
          type="button"
          className="btn danger"
          title={unreadable ? unreadableNameReason(wording.fileManager) : `Move this to the ${wording.trash}`}
          disabled={unreadable}
          onClick={onRemove}
        >
          <TrashIcon size={14} />
          Delete
        </button>
      </div>
    </div>
  );
}
