// The About panel: a modal card over the views that describes the product and opens an issue
// report. It keeps no state of its own, so every opening shows the same card.
import { openUrl } from '../shared/bridge';
import { useOverlayEscape } from '../shared/keys';
import { Logo } from '../shared/icons';
import { platformText, wording } from '../shared/wording';
import { issueReportUrl, pageVersion } from './issueReport';
import './notices.css';

// Nothing tells the user when the issue page cannot be opened.
const reportIssue = () => openUrl(issueReportUrl()).catch(() => {});

export function AboutPanel({ onClose }: { onClose: () => void }) {
  useOverlayEscape(onClose);
  return (
    <div className="modal-overlay" onClick={onClose}>
      <div className="modal" role="dialog" aria-modal="true" aria-label="About Zelvo" onClick={(e) => e.stopPropagation()}>
        <button type="button" className="modal-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
        <div className="modal-brand">
          <Logo size={54} />
          <div>
            <h2 className="modal-title">Zelvo</h2>
            <p className="modal-sub">{platformText('Native macOS disk and system inspector')}</p>
          </div>
        </div>
        <AboutText />
        <div className="modal-actions">
          <button type="button" className="btn primary" onClick={reportIssue}>
            Report an issue
          </button>
        </div>
        <p className="modal-foot">
          Something broken or missing? Open an issue and it gets looked at. Version {pageVersion}.
        </p>
      </div>
    </div>
  );
}

function AboutText() {
  return (
    <>
      <p className="modal-text">
        Three views in one window: a map of everything on disk, an inventory of what your applications really cost,
        and live readings from the machine itself.
      </p>
      <ul className="modal-list">
        <li>
          <strong>Storage</strong>: a fast scan of every file, exact totals per file type, zoom and filter, reveal or
          trash
        </li>
        <li>
          <strong>Apps</strong>: every bundle plus the support files it left behind, removed together and only ever
          to the {wording.trash}
        </li>
        <li>
          <strong>System</strong>: CPU, memory, network and battery, sampled once a second
        </li>
      </ul>
    </>
  );
}
