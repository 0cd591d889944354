// One hit: a focusable option (click or Space chooses, double-click or Enter reveals, the arrows
// move between hits) with its two actions beside it rather than inside it.
import { formatBytes, formatDate, tildePath } from '../shared/format';
import { categoryIcons, RevealIcon, TrashIcon } from '../shared/icons';
import { categoryKey, categorySwatch } from '../shared/palette';
import type { SearchHit } from '../shared/types';
import { removalRefusal } from '../shared/paths';
import { wording } from '../shared/wording';
import { WhyNot } from '../shared/WhyNot';
import { parentFolder } from './model';

export interface SearchRowProps {
  hit: SearchHit;
  home: string;
  chosen: boolean;
  onChoose: (path: string) => void;
  onReveal: (hit: SearchHit) => void;
  onRemove: (hit: SearchHit) => void;
}

/** Moves the keyboard to the option `by` places away in the same list, if there is one. */
function stepFocus(from: HTMLElement, by: number) {
  const options = [...(from.closest('[role="listbox"]')?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
  options[options.indexOf(from) + by]?.focus();
}

export function SearchRow({ hit, home, chosen, onChoose, onReveal, onRemove }: SearchRowProps) {
  const key = categoryKey(hit.category);
  const refusal = removalRefusal(hit);
  const Icon = categoryIcons[key];
  return (
    <div className={`search-item${chosen ? ' on' : ''}`}>
      <div
        className={`search-row${chosen ? ' on' : ''}`}
        role="option"
        aria-selected={chosen}
        tabIndex={0}
        onClick={() => onChoose(hit.path)}
        onDoubleClick={() => onReveal(hit)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') onReveal(hit);
          else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault();
            stepFocus(e.currentTarget, e.key === 'ArrowDown' ? 1 : -1);
          } else if (e.key === ' ') {
            e.preventDefault();
            onChoose(hit.path);
          }
        }}
      >
        <span className="search-row-icon" style={{ color: chosen ? '#fff' : categorySwatch(key) }}>
          <Icon size={15} />
        </span>
        <span className="search-row-text">
          <span className="search-row-name">{hit.name}</span>
          <span className="search-row-path" title={hit.path}>
            {tildePath(parentFolder(hit.path), home)}
          </span>
        </span>
        <span className="search-row-meta">
          <span className="search-row-size">{hit.is_dir ? 'Folder' : formatBytes(hit.size)}</span>
          <span className="search-row-date">{formatDate(hit.modified)}</span>
        </span>
      </div>
      <div className="search-row-actions">
        <button
          type="button"
          className="icon-btn"
          tabIndex={-1}
          title={`Reveal in ${wording.fileManager}`}
          aria-label={`Reveal ${hit.name} in ${wording.fileManager}`}
          onClick={() => onReveal(hit)}
        >
          <RevealIcon size={13} />
        </button>
        <WhyNot reason={refusal}>
          <button
            type="button"
            className="icon-btn danger"
            tabIndex={-1}
            title={refusal ?? wording.trashVerb}
            aria-label={`${wording.trashVerb}: ${hit.name}`}
            disabled={refusal !== null}
            onClick={() => onRemove(hit)}
          >
            <TrashIcon size={13} />
          </button>
        </WhyNot>
      </div>
    </div>
  );
}
