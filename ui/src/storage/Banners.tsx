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
