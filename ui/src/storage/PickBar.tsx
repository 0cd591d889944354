import { formatBytes } from '../shared/format';
import { TrashIcon } from '../shared/icons';

export interface PickBarProps {
  /** How many ticked entries of the shown folder there are, and their summed size. */
  count: number;
  bytes: number;
  onClear: () => void;
  onRemove: () => void;
}

/** The ticks of list mode and what to do with them. */
export function PickBar({ count, bytes, onClear, onRemove }: PickBarProps) {
  return (
    <div className="pick-bar">
      <span className="pick-count">
        <strong>{count}</strong> selected · {formatBytes(bytes)}
      </span>
      <button type="button" className="link-btn" onClick={onClear}>
        Clear
      </button>
      <button type="button" className="btn danger" onClick={onRemove}>
        <TrashIcon size={14} />
        Move to Trash
      </button>
    </div>
  );
}
