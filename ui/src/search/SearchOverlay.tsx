// The search overlay: backdrop, panel, field and the ways it closes, over the filters and the
// body. Mounted only while open, so every opening starts empty.
import { useEffect, useRef, useState } from 'react';
import { useOverlayEscape } from '../shared/keys';
import { SearchIcon } from '../shared/icons';
import type { CategoryKey } from '../shared/palette';
import { useToggleSet } from '../shared/toggleSet';
import { platformText } from '../shared/wording';
import { visibleHits } from './model';
import { SearchBody } from './SearchBody';
import { SearchFilters } from './SearchFilters';
import { useSearch } from './useSearch';
import './search.css';

export interface SearchOverlayProps {
  home: string;
  refreshDiskStats: () => void;
  onClose: () => void;
}

export function SearchOverlay({ home, refreshDiskStats, onClose }: SearchOverlayProps) {
  const field = useRef<HTMLInputElement>(null);
  const search = useSearch(home, refreshDiskStats);
  const filter = useToggleSet<CategoryKey>();
  const [chosen, setChosen] = useState<string | null>(null);
  useOverlayEscape(onClose);
  useEffect(() => field.current?.focus(), []);
  const hits = visibleHits(search.results, filter.items);
  return (
    <div className="search-overlay" onClick={onClose}>
      <div
        className="search-panel"
        role="dialog"
        aria-modal="true"
        aria-label="Search files"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="search-field">
          <SearchIcon size={17} />
          <input
            ref={field}
            type="text"
            placeholder={platformText('Search every file on this Mac…')}
            spellCheck={false}
            autoComplete="off"
            value={search.query}
            onChange={(e) => search.setQuery(e.target.value)}
          />
          {search.busy && <span className="spinner" role="progressbar" aria-label="Searching" />}
          <button type="button" className="icon-btn" aria-label="Close search" onClick={onClose}>
            ×
          </button>
        </div>
        <SearchFilters scope={search.scope} onScope={search.setScope} homeKnown={home !== ''} filter={filter} />
        <SearchBody
          query={search.query}
          error={search.error}
          results={search.results}
          hits={hits}
          home={home}
          chosen={chosen}
          onChoose={setChosen}
          onReveal={search.reveal}
          onRemove={search.remove}
        />
      </div>
    </div>
  );
}
