// The search overlay's frame: backdrop, panel, field and the ways it closes.
import { useEffect, useRef } from 'react';
import { useOverlayEscape } from '../shared/keys';
import { SearchIcon } from '../shared/icons';
import { platformText } from '../shared/wording';
import './search.css';

export interface SearchOverlayProps {
  home: string;
  refreshDiskStats: () => void;
  onClose: () => void;
}

export function SearchOverlay({ onClose }: SearchOverlayProps) {
  const field = useRef<HTMLInputElement>(null);
  useOverlayEscape(onClose);
  useEffect(() => field.current?.focus(), []);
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
          />
          <button type="button" className="icon-btn" aria-label="Close search" onClick={onClose}>
            ×
          </button>
        </div>
      </div>
    </div>
  );
}
