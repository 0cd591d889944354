// The applications view: the installed applications, filtered and sorted; one chosen
// application's footprint with the support files it has left around; and its uninstall with the
// ticked ones, all to the Trash.
import { useCallback, useMemo, useState } from 'react';
import { revealInFinder } from '../shared/commands';
import { BlockyMascot } from '../shared/icons';
import { MessageBanner, type Message } from '../shared/MessageBanner';
import { Placeholder } from '../shared/Placeholder';
import { useFirstShown } from '../shared/useFirstShown';
import { ViewFrame } from '../shared/ViewFrame';
import type { DiskViewProps } from '../shared/views';
import { AppDetailPanel } from './AppDetailPanel';
import { AppsFooter, AppsSidebar } from './AppsSidebar';
import { sizeOf, visibleApps, type SortKey } from './model';
import { useAppDetail } from './useAppDetail';
import { useAppList } from './useAppList';
import { useUninstall } from './useUninstall';
import './apps.css';

const ignore = () => {};
const reveal = (path: string) => void revealInFinder(path).catch(ignore);

export function AppsView(props: DiskViewProps) {
  const { hidden, home, onDiskChanged } = props;
  const [message, setMessage] = useState<Message | null>(null);
  const [filterText, setFilterText] = useState('');
  const [sortKey, setSortKey] = useState<SortKey>('size');
  const [showSystem, setShowSystem] = useState(false);
  const apps = useAppList(setMessage);
  const detail = useAppDetail(setMessage);
  const { chosenDetail, ticks, choose, dropRelated } = detail;
  const { drop, list } = apps;

  const onRemoved = useCallback(
    (path: string) => {
      drop(new Set([path]));
      choose(null);
    },
    [drop, choose],
  );
  const onPartlyRemoved = useCallback(
    (paths: ReadonlySet<string>) => {
      drop(paths);
      dropRelated(paths);
    },
    [drop, dropRelated],
  );
  const { removing, uninstall } = useUninstall({ setMessage, onRemoved, onPartlyRemoved, onDiskChanged });

  useFirstShown(hidden, list);

  const visible = useMemo(() => visibleApps(apps.appList, filterText, sortKey, showSystem), [apps.appList, filterText, sortKey, showSystem]);
  const visibleTotal = useMemo(() => sizeOf(visible), [visible]);
  const listed = apps.appList !== null;

  const sidebar = (
    <AppsSidebar
      listed={listed}
      listing={apps.listing}
      visible={visible}
      iconMap={apps.iconMap}
      chosenAppPath={detail.chosenAppPath}
      filterText={filterText}
      sortKey={sortKey}
      showSystem={showSystem}
      onList={() => void list()}
      onFilter={setFilterText}
      onSort={setSortKey}
      onShowSystem={() => setShowSystem((on) => !on)}
      onChoose={choose}
    />
  );
  const bar = (
    <>
      <span className="stage-title">{chosenDetail ? chosenDetail.app.name : 'Applications'}</span>
      {chosenDetail && <span className="stage-sub">{chosenDetail.app.bundle_id || 'no bundle id'}</span>}
    </>
  );

  return (
    <ViewFrame
      {...props}
      sidebar={sidebar}
      footer={<AppsFooter listed={listed} count={visible.length} total={visibleTotal} />}
      bar={bar}
      stageClass={removing ? 'busy' : undefined}
    >
      {message && <MessageBanner message={message} onDismiss={() => setMessage(null)} />}
      <div className="stage-body scrollable">
        {detail.chosenAppPath === null && (
          <Placeholder
            art={<BlockyMascot size={96} tint="#e85d9e" className="placeholder-art" view="apps" />}
            moving
            title="Pick an application"
            hint="Choose one on the left to see its bundle, every support file it has left around the system, and what removing it would free."
          />
        )}
        {detail.chosenAppPath !== null && detail.detailLoading && (
          <Placeholder art={<div className="spinner" />} hint="Measuring support files…" />
        )}
        {chosenDetail && !detail.detailLoading && (
          <AppDetailPanel
            detail={chosenDetail}
            icon={apps.iconMap[chosenDetail.app.path]}
            home={home}
            ticked={ticks.items}
            removing={removing}
            onToggle={ticks.toggle}
            onSelectAll={() => detail.tickRemovable(chosenDetail)}
            onSelectNone={ticks.clear}
            onReveal={reveal}
            onUninstall={() => void uninstall(chosenDetail, ticks.items)}
          />
        )}
      </div>
    </ViewFrame>
  );
}
