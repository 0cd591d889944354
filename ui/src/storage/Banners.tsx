import { formatCount } from '../shared/format';
import type { Unreadable } from '../shared/types';
import { openFullDiskAccessSettings } from './commands';

const ignore = () => {};

/** Asks for full disk access while the app lacks it; it cannot be dismissed. */
export function FullDiskAccessBanner() {
  return (
    <div className="banner fda">
      <div>
        <strong>Grant Full Disk Access (one time)</strong> to scan every folder without repeated permission prompts.
        Toggle <em>Zelvo</em> on, then quit and reopen the app.
      </div>
      <button type="button" className="btn primary" onClick={() => openFullDiskAccessSettings().catch(ignore)}>
        Open Settings
      </button>
    </div>
  );
}

/**
 * Where no permission can be granted, what the scan could not read: how many folders, and their
 * paths (the first few) one click away. The totals leave them out, so the banner stays with the scan.
 */
export function UnreadableBanner({ unreadable }: { unreadable: Unreadable }) {
  const { count, paths } = unreadable;
  const more = count - paths.length;
  return (
    <div className="banner fda unreadable" role="status">
      <details className="unreadable-details">
        <summary>
          {count === 1
            ? '1 folder could not be read, so what it holds is not counted.'
            : `${formatCount(count)} folders could not be read, so what they hold is not counted.`}
          {paths.length > 0 && <span className="unreadable-toggle">{count === 1 ? 'Show it' : 'Show which'}</span>}
        </summary>
        {paths.length > 0 && (
          <ul className="unreadable-paths">
            {paths.map((p) => (
              <li key={p} className="mono" title={p}>
                {p}
              </li>
            ))}
            {more > 0 && <li className="unreadable-more">{`and ${formatCount(more)} more`}</li>}
          </ul>
        )}
      </details>
    </div>
  );
}
