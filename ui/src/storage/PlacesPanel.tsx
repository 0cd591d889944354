// Where a scan can start: the home folder and the places under it, and a few tips.
import type { ReactNode } from 'react';
import { ArchiveIcon, FolderIcon, HomeIcon, ImageIcon, TrashIcon, VideoIcon } from '../shared/icons';
import type { UserPlaces } from '../shared/types';
import type { ViewProps } from '../shared/views';
import { keyCap, platformText, wording, type WordKey } from '../shared/wording';

type IconComponent = (props: { size?: number }) => ReactNode;

/**
 * Places under the home folder, with the Mac's labels shown through the platform table, or a word
 * of the wording table when the place is one of its words. Each leads where the native side found
 * the folder (`places` and `trash` of the disk figures), as the desktop's file manager shows it in
 * the user's language; the page never guesses a path.
 */
type HomePlace = ({ label: string } | { word: WordKey }) & {
  native: keyof UserPlaces | 'trash';
  icon: IconComponent;
  hint?: string;
};

export const homePlaces: ReadonlyArray<HomePlace> = [
  { label: 'Downloads', native: 'downloads', icon: FolderIcon, hint: 'usually the fastest win' },
  { label: 'Desktop', native: 'desktop', icon: FolderIcon },
  { label: 'Documents', native: 'documents', icon: FolderIcon },
  { label: 'Movies', native: 'videos', icon: VideoIcon, hint: 'video is the biggest by far' },
  { label: 'Pictures', native: 'pictures', icon: ImageIcon },
  { label: 'Library caches', native: 'caches', icon: ArchiveIcon, hint: 'safe to clear' },
  { word: 'trash', native: 'trash', icon: TrashIcon, hint: 'already deleted, still on disk' },
];

export interface PlacesPanelProps extends Pick<ViewProps, 'onSearch' | 'onTab'> {
  home: string;
  /** The user's own Trash folder from the native side; empty while unknown. */
  trash: string;
  /** The other places from the native side; null while unknown. */
  places: UserPlaces | null;
  onScanHome: () => void;
  onScanPath: (path: string) => void;
}

/** Where a place leads, or '' while that is not known or the desktop has no such folder. */
function placePath(place: HomePlace, home: string, trash: string, places: UserPlaces | null): string {
  if (!home) return '';
  return place.native === 'trash' ? trash : (places?.[place.native] ?? '');
}

export function PlacesPanel({ home, trash, places, onScanHome, onScanPath, onSearch, onTab }: PlacesPanelProps) {
  return (
    <>
      <section className="panel">
        <div className="panel-title">Start somewhere</div>
        <ul className="places">
          <Place icon={HomeIcon} label="Home folder" hint="everything you own" disabled={!home} onClick={onScanHome} />
          {homePlaces.map((p) => {
            const path = placePath(p, home, trash, places);
            return (
              <Place
                key={p.native}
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
