// Where a scan can start: the home folder and the places under it, and a few tips.
import type { ReactNode } from 'react';
import { ArchiveIcon, FolderIcon, HomeIcon, ImageIcon, TrashIcon, VideoIcon } from '../shared/icons';
import { joinHome } from '../shared/paths';
import type { ViewProps } from '../shared/views';
import { keyCap, platformText, wording, type WordKey } from '../shared/wording';

type IconComponent = (props: { size?: number }) => ReactNode;

/**
 * Places under the home folder; their labels and paths are the Mac's, shown through the platform
 * table, or a word of the wording table when the place is one of its words. The Trash lies where
 * the native side says (`trash` of the disk figures), never where the page would guess.
 */
type HomePlace = ({ label: string } | { word: WordKey }) & ({ relative: string } | { native: 'trash' }) & {
  icon: IconComponent;
  hint?: string;
};

export const homePlaces: ReadonlyArray<HomePlace> = [
  { label: 'Downloads', relative: 'Downloads', icon: FolderIcon, hint: 'usually the fastest win' },
  { label: 'Desktop', relative: 'Desktop', icon: FolderIcon },
  { label: 'Documents', relative: 'Documents', icon: FolderIcon },
  { label: 'Movies', relative: 'Movies', icon: VideoIcon, hint: 'video is the biggest by far' },
  { label: 'Pictures', relative: 'Pictures', icon: ImageIcon },
  { label: 'Library caches', relative: 'Library/Caches', icon: ArchiveIcon, hint: 'safe to clear' },
  { word: 'trash', native: 'trash', icon: TrashIcon, hint: 'already deleted, still on disk' },
];

export interface PlacesPanelProps extends Pick<ViewProps, 'onSearch' | 'onTab'> {
  home: string;
  /** The user's own Trash folder from the native side; empty while unknown. */
  trash: string;
  onScanHome: () => void;
  onScanPath: (path: string) => void;
}

/** Where a place leads, or '' while that is not known. */
function placePath(place: HomePlace, home: string, trash: string): string {
  if (!home) return '';
  return 'native' in place ? trash : joinHome(home, platformText(place.relative));
}

export function PlacesPanel({ home, trash, onScanHome, onScanPath, onSearch, onTab }: PlacesPanelProps) {
  return (
    <>
      <section className="panel">
        <div className="panel-title">Start somewhere</div>
        <ul className="places">
          <Place icon={HomeIcon} label="Home folder" hint="everything you own" disabled={!home} onClick={onScanHome} />
          {homePlaces.map((p) => {
            const path = placePath(p, home, trash);
            return (
              <Place
                key={'native' in p ? p.native : p.relative}
                icon={p.icon}
                label={'word' in p ? wording[p.word] : platformText(p.label)}
                hint={p.hint}
                disabled={!path}
                onClick={() => onScanPath(path)}
              />
            );
          })}
        </ul>
      </section>
      <section className="panel">
        <div className="panel-title">Good to know</div>
        <Tips onSearch={onSearch} onTab={onTab} />
      </section>
    </>
  );
}

interface PlaceProps {
  icon: IconComponent;
  label: string;
  hint?: string;
  /** Places wait for the home folder (the Trash for its place too): they stay enabled during a scan. */
  disabled: boolean;
  onClick: () => void;
}

function Place({ icon: Glyph, label, hint, disabled, onClick }: PlaceProps) {
  return (
    <li>
      <button type="button" className="place" disabled={disabled} onClick={onClick}>
        <span className="place-icon">
          <Glyph size={14} />
        </span>
        <span className="place-text">
          <span className="place-label">{label}</span>
          {hint && <span className="place-hint">{hint}</span>}
        </span>
        <span className="place-chevron">›</span>
      </button>
    </li>
  );
}

function Tips({ onSearch, onTab }: Pick<ViewProps, 'onSearch' | 'onTab'>) {
  return (
    <ul className="tips">
      <li>
        <kbd>Double-click</kbd> a tile to zoom into that folder.
      </li>
      <li>
        <kbd>Esc</kbd> goes back up a level.
      </li>
      <li>
        <kbd>{keyCap('⌘F')}</kbd>
        {platformText(' searches every file on the Mac.')}{' '}
        <button type="button" className="link-btn" onClick={onSearch}>
          Try it
        </button>
      </li>
      <li>
        Chasing build caches?{' '}
        <button type="button" className="link-btn" onClick={() => onTab('dev')}>
          Dev finds them
        </button>
      </li>
      <li>
        Removing an app?{' '}
        <button type="button" className="link-btn" onClick={() => onTab('apps')}>
          Apps takes the leftovers too
        </button>
      </li>
    </ul>
  );
}
