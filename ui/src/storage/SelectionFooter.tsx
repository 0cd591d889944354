import { formatBytes, formatCount } from '../shared/format';
import { RevealIcon, TrashIcon } from '../shared/icons';
import type { Node } from '../shared/types';
import { removalRefusal } from '../shared/paths';
import { wording } from '../shared/wording';
import { WhyNot } from '../shared/WhyNot';

export interface SelectionFooterProps {
  selected: Node | undefined;
  onReveal: () => void;
  onRemove: () => void;
}

/** The sidebar footer's rows: the selected item and what to do with it. */
export function SelectionFooter({ selected, onReveal, onRemove }: SelectionFooterProps) {
  if (!selected) return <p className="panel-empty sel-none">Click a tile to select it.</p>;
  const refusal = removalRefusal(selected);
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
        <WhyNot reason={refusal}>
          <button
            type="button"
            className="btn danger"
            title={refusal ?? `Move this to the ${wording.trash}`}
            disabled={refusal !== null}
            onClick={onRemove}
          >
            <TrashIcon size={14} />
            Delete
          </button>
        </WhyNot>
      </div>
    </div>
  );
}
