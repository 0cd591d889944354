// The inventory and its icons. A listing replaces the list only when it succeeds; the icons are
// asked for right after, not awaited, and a failure to get them is ignored.
import { useCallback, useRef, useState } from 'react';
import { errorText } from '../shared/bridge';
import type { Message } from '../shared/MessageBanner';
import type { AppIcons, AppInfo } from '../shared/types';
import { applicationIcons, listApplications } from './commands';
import { pngIcons } from './model';

const ignore = () => {};

export function useAppList(setMessage: (message: Message | null) => void) {
  const [appList, setAppList] = useState<AppInfo[] | null>(null);
  const [iconMap, setIconMap] = useState<AppIcons>(() => pngIcons(null));
  const [listing, setListing] = useState(false);
  const inFlight = useRef(false);

  const list = useCallback(async () => {
    if (inFlight.current) return;
    inFlight.current = true;
    setListing(true);
    setMessage(null);
    try {
      const apps = await listApplications();
      setAppList(apps);
      applicationIcons(apps.map((a) => a.path)).then((icons) => setIconMap(pngIcons(icons)), ignore);
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
    } finally {
      inFlight.current = false;
      setListing(false);
    }
  }, [setMessage]);

  /** Drops applications that are gone from the disk, without listing again. */
  const drop = useCallback((paths: ReadonlySet<string>) => {
    setAppList((old) => old && old.filter((a) => !paths.has(a.path)));
  }, []);

  return { appList, iconMap, listing, list, drop };
}
