import type { MouseEvent } from 'react';
import { formatBytes, tildePath } from '../shared/format';
import { RevealIcon } from '../shared/icons';
import type { AppDetail } from '../shared/types';
import { wording } from '../shared/wording';

export interface RelatedSectionProps {
  detail: AppDetail;
  home: string;
  ticked: ReadonlySet<string>;
  onToggle: (path: string) => void;
  onSelectAll: () => void;
  onSelectNone: () => void;
  onReveal: (path: string) => void;
}

/** The support items found for the application, each with its box to tick and its reveal button. */
export function RelatedSection({ detail, home, ticked, onToggle, onSelectAll, onSelectNone, onReveal }: RelatedSectionProps) {
  const { related, app } = detail;
  const reveal = (e: MouseEvent, path: string) => {
    // The button sits inside the row's label: the box must not toggle.
    e.preventDefault();
    e.stopPropagation();
    onReveal(path);
  };
  return (
    <section className="related">
      <h3 className="section-title">
        Files this app holds
        {related.length > 0 && !app.system && (
          <span className="section-actions">
            <button type="button" className="link-btn" onClick={onSelectAll}>
              Select all
            </button>
            <button type="button" className="link-btn" onClick={onSelectNone}>
              None
            </button>
          </span>
        )}
      </h3>
      {related.length === 0 ? (
        <p className="panel-empty">Nothing outside the bundle. This app keeps to itself.</p>
      ) : (
        <ul className="related-list">
          {related.map((item) => (
            <li key={item.path}>
              <label className={item.removable ? 'related-row' : 'related-row locked'}>
                <input
                  type="checkbox"
                  checked={ticked.has(item.path)}
                  disabled={!item.removable || app.system}
                  onChange={() => onToggle(item.path)}
                />
                <span className="related-check" />
                <span className="related-text">
                  <span className="related-kind">{item.kind}</span>
                  <span className="related-path" title={item.path}>
                    {tildePath(item.path, home)}
                  </span>
                </span>
                <span className="related-size">{formatBytes(item.size)}</span>
                <button
                  type="button"
                  className="icon-btn"
                  title={`Reveal in ${wording.fileManager}`}
                  aria-label={`Reveal in ${wording.fileManager}`}
                  onClick={(e) => reveal(e, item.path)}
                >
                  <RevealIcon size={13} />
                </button>
              </label>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
