import type { MouseEvent } from 'react';
import { measuredBytes, measuredShort, tildePath } from './format';
import { RevealIcon } from './icons';
import { wording } from './wording';

export interface RelatedRowProps {
  path: string;
  kind: string;
  size: number;
  /** Folders inside that could not be read. */
  unreadable?: number;
  home: string;
  ticked: boolean;
  /** The box cannot be ticked; `locked` also greys the row. */
  disabled?: boolean;
  locked?: boolean;
  /** Why the box cannot be ticked, shown on hover over the row. */
  reason?: string | null;
  onToggle: (path: string) => void;
  onReveal: (path: string) => void;
}

/** One location of a `related-list`: its box to tick, its kind and path, its size and a reveal button. */
export function RelatedRow({ path, kind, size, unreadable, home, ticked, disabled, locked, reason, onToggle, onReveal }: RelatedRowProps) {
  const reveal = (e: MouseEvent) => {
    // The button sits inside the row's label: the box must not toggle.
    e.preventDefault();
    e.stopPropagation();
    onReveal(path);
  };
  return (
    <li>
      <label className={locked ? 'related-row locked' : 'related-row'} title={(disabled && reason) || undefined}>
        <input type="checkbox" checked={ticked} disabled={disabled} onChange={() => onToggle(path)} />
        <span className="related-check" />
        <span className="related-text">
          <span className="related-kind">{kind}</span>
          <span className="related-path" title={path}>
            {tildePath(path, home)}
          </span>
        </span>
        <span className="related-size" title={unreadable ? measuredBytes(size, unreadable) : undefined}>
          {measuredShort(size, unreadable)}
        </span>
        <button
          type="button"
          className="icon-btn"
          title={`Reveal in ${wording.fileManager}`}
          aria-label={`Reveal in ${wording.fileManager}`}
          onClick={reveal}
        >
          <RevealIcon size={13} />
        </button>
      </label>
    </li>
  );
}
