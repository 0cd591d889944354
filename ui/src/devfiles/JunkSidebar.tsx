import { formatBytes } from '../shared/format';
import { PickRow } from '../shared/PickRow';
import type { JunkReport } from '../shared/types';
import { platformText } from '../shared/wording';
import { folders } from './model';

export interface JunkSidebarProps {
  report: JunkReport | null;
  scanning: boolean;
  cleaning: boolean;
  chosenKind: string | null;
  ticked: ReadonlySet<string>;
  onScan: () => void;
  onChoose: (kind: string) => void;
}

/** The rescan button, the reclaimable total and one row per kind. */
export function JunkSidebar({ report, scanning, cleaning, chosenKind, ticked, onScan, onChoose }: JunkSidebarProps) {
  const kinds = report?.groups.length ?? 0;
  return (
    <>
      <div className="scan-actions">
        <button type="button" className="btn primary" disabled={scanning || cleaning} onClick={onScan}>
          {scanning ? 'Scanning…' : 'Rescan Developer Files'}
        </button>
      </div>
      {report && (
        <section className="panel pinned">
          <div className="panel-title">Reclaimable</div>
          <div className="junk-total">
            <span className="junk-total-value">{formatBytes(report.total)}</span>
            <span className="junk-total-note">{`across ${kinds} ${kinds === 1 ? 'kind' : 'kinds'} of build output and cache`}</span>
          </div>
        </section>
      )}
      <div className="sidebar-scroll">
        {scanning && !report && (
          <div className="list-status">
            <span className="spinner small" />
            Looking for caches and build output…
          </div>
        )}
        {report && report.groups.length === 0 && <p className="list-status">{platformText('Nothing to clean. Your Mac is tidy.')}</p>}
        {report && report.groups.length > 0 && (
          <ul className="pick-list junk-groups">
            {report.groups.map((g) => {
              const picked = g.items.filter((item) => ticked.has(item.path)).length;
              return (
                <PickRow
                  key={g.kind}
                  chosen={g.kind === chosenKind}
                  name={g.kind}
                  meta={folders(g.items.length) + (picked > 0 ? ` · ${picked} picked` : '')}
                  size={g.total}
                  onChoose={() => onChoose(g.kind)}
                />
              );
            })}
          </ul>
        )}
      </div>
    </>
  );
}
