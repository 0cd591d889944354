// Below the filters: the error, the hint, or the summary over the hits.
import { formatBytes, formatCount } from '../shared/format';
import type { SearchHit, SearchResults } from '../shared/types';
import { platformText } from '../shared/wording';
import { MIN_QUERY, visibleSize } from './model';
import { SearchRow } from './SearchRow';

export interface SearchBodyProps {
  query: string;
  error: string | null;
  results: SearchResults | null;
  hits: SearchHit[];
  home: string;
  chosen: string | null;
  onChoose: (path: string) => void;
  onReveal: (hit: SearchHit) => void;
  onRemove: (hit: SearchHit) => void;
}

export function SearchBody({ query, error, results, hits, home, chosen, onChoose, onReveal, onRemove }: SearchBodyProps) {
  let content = null;
  if (error !== null) {
    content = (
      <div className="banner error" role="alert">
        <div className="banner-text">{error}</div>
      </div>
    );
  } else if (query.trim().length < MIN_QUERY) {
    content = (
      <div className="search-hint">
        <div className="search-hint-title">Search by file name</div>
        <div className="search-hint-text">
          {platformText(
            'Uses the Spotlight index, so it answers in well under a second. Results are ranked largest first. Filter by type to narrow them down, then reveal or trash straight from here.',
          )}
        </div>
      </div>
    );
  } else if (results) {
    content = (
      <>
        <div className="search-summary" role="status">
          {hits.length === 0 ? (
            'No matching files.'
          ) : (
            <>
              <strong>{hits.length}</strong> shown · {formatBytes(visibleSize(hits))}
              {results.truncated && (
                <span className="faint"> · largest of the first {formatCount(results.scanned)} matches</span>
              )}
            </>
          )}
        </div>
        <div className="search-results" role="listbox" aria-label="Results">
          {hits.map((hit) => (
            <SearchRow
              key={hit.path}
              hit={hit}
              home={home}
              chosen={hit.path === chosen}
              onChoose={onChoose}
              onReveal={onReveal}
              onRemove={onRemove}
            />
          ))}
        </div>
      </>
    );
  }
  return <div className="search-body">{content}</div>;
}
