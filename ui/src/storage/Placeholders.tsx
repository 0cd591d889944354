// What the storage stage shows instead of a map or a list.
import { BlockyMascot, LockIcon } from '../shared/icons';
import { Placeholder } from '../shared/Placeholder';
import { platformText, wording } from '../shared/wording';

export function ScanningPlaceholder() {
  return (
    <Placeholder
      art={<div className="spinner" />}
      title="Scanning…"
      hint={platformText('Walking the filesystem in parallel. A whole-Mac scan can take a few minutes.')}
    />
  );
}

export function NothingScanned() {
  return (
    <Placeholder
      art={<BlockyMascot size={104} className="placeholder-art" view="storage" />}
      moving
      title="Nothing scanned yet"
      hint="Pick a scan on the left. Every rectangle is a file or folder, and its area is its size on disk."
      note={`Double-click to zoom in · ${wording.contextClick} for actions · Esc to go back`}
    />
  );
}

export function NothingMatches() {
  return <Placeholder title="Nothing matches this filter" hint="No files of the selected types in this folder." />;
}

/** A folder the user may not read: nothing in it could be counted. */
export function NotReadable() {
  return (
    <Placeholder
      art={<LockIcon size={40} className="placeholder-lock" />}
      title="This folder could not be read (permission denied)."
      hint="Its size and what it holds are left out of every total."
    />
  );
}

/** A folder the scan kept no entries of: all of them were below its floor. */
export function NothingKept() {
  return <Placeholder title="Nothing to list here" hint="This folder has no entries big enough to have been kept from the scan." />;
}
