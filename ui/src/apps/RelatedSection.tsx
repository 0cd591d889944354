import { RelatedRow } from '../shared/RelatedRow';
import { hasUnreadableName, unreadableNameReason } from '../shared/paths';
import { wording } from '../shared/wording';
import type { AppDetail } from '../shared/types';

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
            <RelatedRow
              key={item.path}
              path={item.path}
              kind={item.kind}
              size={item.size}
              unreadable={item.unreadable}
              home={home}
              ticked={ticked.has(item.path)}
              disabled={!item.removable || app.system}
              locked={!item.removable}
              reason={!item.removable && hasUnreadableName(item.path) ? unreadableNameReason(wording.fileManager) : null}
              onToggle={onToggle}
              onReveal={onReveal}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
