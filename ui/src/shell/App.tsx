// The root: owns the view switch, the overlays and the few facts several views share.
import { useCallback, useEffect, useState } from 'react';
import { AboutPanel } from '../notices/AboutPanel';
import { TranslocationNotice } from '../notices/TranslocationNotice';
import { SearchOverlay } from '../search/SearchOverlay';
import type { DiskStats } from '../shared/types';
import { useLatestRequest } from '../shared/useLatestRequest';
import { viewTabs, type ViewId, type ViewProps } from '../shared/views';
import { WindowControls } from '../shared/WindowControls';
import { currentPlatform } from '../shared/wording';
import { useSearchShortcut } from './keyboard';
import { askDiskStats, askFullDiskAccess, askHomeDir, askTranslocated } from './startup';
import { ViewBoundary } from './ViewBoundary';
import { viewTable } from './views';

const ignore = () => {};

export function App() {
  const [tab, setTab] = useState<ViewId>('storage');
  const [home, setHome] = useState('');
  const [disk, setDisk] = useState<DiskStats | null>(null);
  const [hasFda, setHasFda] = useState<boolean | null>(null);
  const [translocated, setTranslocated] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);

  // Figures asked before a removal can never overwrite those asked after it.
  const { run: askDisk } = useLatestRequest();
  const refreshDiskStats = useCallback(
    () => askDisk(askDiskStats, (answer) => setDisk(answer ?? null), () => setDisk(null)),
    [askDisk],
  );

  useEffect(() => {
    // Sent together; answers arrive in any order and each sets only its own state.
    askHomeDir().then((answer) => setHome(typeof answer === 'string' ? answer : ''), ignore);
    askFullDiskAccess().then(
      (answer) => setHasFda(typeof answer === 'boolean' ? answer : null),
      () => setHasFda(null),
    );
    askTranslocated().then((answer) => setTranslocated(answer === true), ignore);
    refreshDiskStats();
  }, [refreshDiskStats]);

  const openSearch = useCallback(() => setSearchOpen(true), []);
  const closeSearch = useCallback(() => setSearchOpen(false), []);
  const openAbout = useCallback(() => setAboutOpen(true), []);
  const closeAbout = useCallback(() => setAboutOpen(false), []);

  useSearchShortcut(openSearch);

  if (translocated) return <TranslocationNotice />;

  const root = { home, disk, hasFda, refreshDiskStats };
  return (
    <div className="app">
      {viewTabs.map(({ id }) => {
        const props: ViewProps = { hidden: tab !== id, tab, onTab: setTab, onSearch: openSearch, onAbout: openAbout };
        return (
          <ViewBoundary key={id} {...props}>
            {viewTable[id](props, root)}
          </ViewBoundary>
        );
      })}
      {aboutOpen && <AboutPanel onClose={closeAbout} />}
      {searchOpen && <SearchOverlay home={home} refreshDiskStats={refreshDiskStats} onClose={closeSearch} />}
      {currentPlatform() === 'linux' && <WindowControls />}
    </div>
  );
}
