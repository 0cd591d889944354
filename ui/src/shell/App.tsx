// The root: owns the view switch, the overlays and the few facts several views share.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AppsView } from '../apps/AppsView';
import { DevFilesView } from '../devfiles/DevFilesView';
import { AboutPanel } from '../notices/AboutPanel';
import { TranslocationNotice } from '../notices/TranslocationNotice';
import { SearchOverlay } from '../search/SearchOverlay';
import { invokeCommand } from '../shared/bridge';
import type { DiskStats, ViewId } from '../shared/types';
import { StorageView } from '../storage/StorageView';
import { SystemView } from '../system/SystemView';
import { useSearchShortcut } from './keyboard';
import { ViewBoundary } from './ViewBoundary';
import type { ViewProps } from './views';

const ignore = () => {};

export function App() {
  const [tab, setTab] = useState<ViewId>('storage');
  const [home, setHome] = useState('');
  const [disk, setDisk] = useState<DiskStats | null>(null);
  const [hasFda, setHasFda] = useState<boolean | null>(null);
  const [translocated, setTranslocated] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);

  // Only the newest request's answer is kept, so figures asked before a removal can never
  // overwrite those asked after it.
  const diskRequest = useRef(0);
  const refreshDiskStats = useCallback(() => {
    const request = ++diskRequest.current;
    invokeCommand<DiskStats>('disk_stats').then(
      (answer) => request === diskRequest.current && setDisk(answer ?? null),
      () => request === diskRequest.current && setDisk(null),
    );
  }, []);

  useEffect(() => {
    // Sent together; answers arrive in any order and each sets only its own state.
    invokeCommand<string>('home_dir').then((answer) => setHome(typeof answer === 'string' ? answer : ''), ignore);
    invokeCommand<boolean>('has_full_disk_access').then(
      (answer) => setHasFda(typeof answer === 'boolean' ? answer : null),
      () => setHasFda(null),
    );
    invokeCommand<boolean>('is_translocated').then((answer) => setTranslocated(answer === true), ignore);
    refreshDiskStats();
  }, [refreshDiskStats]);

  const openSearch = useCallback(() => setSearchOpen(true), []);
  const closeSearch = useCallback(() => setSearchOpen(false), []);
  const openAbout = useCallback(() => setAboutOpen(true), []);
  const closeAbout = useCallback(() => setAboutOpen(false), []);

  useSearchShortcut(openSearch);

  if (translocated) return <TranslocationNotice />;

  const common = (id: ViewId): ViewProps => ({
    hidden: tab !== id,
    tab,
    onTab: setTab,
    onSearch: openSearch,
    onAbout: openAbout,
  });

  return (
    <div className="app">
      <ViewBoundary {...common('storage')}>
        <StorageView {...common('storage')} home={home} onDiskChanged={refreshDiskStats} disk={disk} hasFda={hasFda} />
      </ViewBoundary>
      <ViewBoundary {...common('apps')}>
        <AppsView {...common('apps')} home={home} onDiskChanged={refreshDiskStats} />
      </ViewBoundary>
      <ViewBoundary {...common('dev')}>
        <DevFilesView {...common('dev')} home={home} onDiskChanged={refreshDiskStats} />
      </ViewBoundary>
      <ViewBoundary {...common('system')}>
        <SystemView {...common('system')} disk={disk} />
      </ViewBoundary>
      {aboutOpen && <AboutPanel onClose={closeAbout} />}
      {searchOpen && <SearchOverlay home={home} refreshDiskStats={refreshDiskStats} onClose={closeSearch} />}
    </div>
  );
}
