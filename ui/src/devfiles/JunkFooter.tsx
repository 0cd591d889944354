import { formatBytes } from '../shared/format';
import { TrashIcon } from '../shared/icons';
import { wording } from '../shared/wording';

export interface JunkFooterProps {
  count: number;
  size: number;
  cleaning: boolean;
  onClean: () => void;
}

/** What is ticked across every kind, and the button that moves it to the Trash. */
export function JunkFooter({ count, size, cleaning, onClean }: JunkFooterProps) {
  return (
    <>
      <div className="sel">
        <div className="sel-name">{count === 0 ? 'Nothing selected' : `${count} selected`}</div>
        <div className="sel-meta">{`${formatBytes(size)} to free`}</div>
      </div>
      <button type="button" className="btn danger" disabled={count === 0 || cleaning} onClick={onClean}>
        <TrashIcon size={14} />
        {cleaning ? 'Cleaning…' : ` ${wording.trashVerb}`}
      </button>
    </>
  );
}
