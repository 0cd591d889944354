import { FolderIcon, HomeIcon, MacIcon } from '../shared/icons';
import { platformText } from '../shared/wording';

export interface ScanActionsProps {
  home: string;
  scanning: boolean;
  onScanRoot: () => void;
  onScanHome: () => void;
  onChooseFolder: () => void;
}

/** The three scans; none starts while one runs, and Scan Home waits for the home folder. */
export function ScanActions({ home, scanning, onScanRoot, onScanHome, onChooseFolder }: ScanActionsProps) {
  return (
    <div className="scan-actions">
      <button type="button" className="btn primary" disabled={scanning} onClick={onScanRoot}>
        <MacIcon size={16} />
        {platformText('Scan Full Mac')}
      </button>
      <button type="button" className="btn" disabled={scanning || !home} onClick={onScanHome}>
        <HomeIcon size={16} />
        Scan Home
      </button>
      <button type="button" className="btn" disabled={scanning} onClick={onChooseFolder}>
        <FolderIcon size={16} />
        Choose Folder
      </button>
    </div>
  );
}
