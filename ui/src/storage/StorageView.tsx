// The storage view: scans into a zoom stack, draws the top folder as a treemap or a list,
// filters by category and moves what the user confirms to the Trash.
import { useCallback, useMemo, useState } from 'react';
import { errorText, pickFolder } from '../shared/bridge';
import { revealInFinder } from '../shared/commands';
import { isTextTarget, useViewKeys } from '../shared/keys';
import { MessageBanner, type Message } from '../shared/MessageBanner';
import { useToggleSet } from '../shared/toggleSet';
import type { DiskStats, Node, ScanResult } from '../shared/types';
import { ViewFrame } from '../shared/ViewFrame';
import type { DiskViewProps } from '../shared/views';
import { FullDiskAccessBanner, UnreadableBanner } from './Banners';
import { Legend } from './Legend';
import { activeIndices, filterTree, pickEntries } from './model';
import { PickBar } from './PickBar';
import { SelectionFooter } from './SelectionFooter';
import { StorageBar, type ViewMode } from './StorageBar';
import { StorageSidebar } from './StorageSidebar';
import { StorageStage } from './StorageStage';
import { useRemoval } from './useRemoval';
import { useScanStack } from './useScanStack';
import { useTileMenu } from './useTileMenu';
import './storage.css';

export interface StorageViewProps extends DiskViewProps {
  disk: DiskStats | null;
  hasFda: boolean | null;
  /** Answers the view's scans in place of the native scan (the start-up warm-up's made-up answer). */
  scan?: (path: string) => Promise<ScanResult>;
}

const ignore = () => {};
const revealNode = (path: string) => void revealInFinder(path).catch(ignore);

export function StorageView(props: StorageViewProps) {
  const { hidden, home, hasFda } = props;
  const [selectedNode, setSelectedNode] = useState<Node | null>(null);
  const [viewMode, setViewMode] = useState<ViewMode>('treemap');
  const [message, setMessage] = useState<Message | null>(null);
  const filter = useToggleSet<string>();
  const ticks = useToggleSet<string>();
  const tileMenu = useTileMenu();
  const { close: closeMenu } = tileMenu;
  const onLeave = useCallback(() => {
    setSelectedNode(null);
    closeMenu();
  }, [closeMenu]);
  const scans = useScanStack({ setMessage, onLeave, onUntick: ticks.clear }, props.scan);
  const { current, scanning, real } = scans;

  const shown = useMemo(() => {
    if (!current) return null;
    if (filter.items.size === 0) return current;
    return filterTree(current, activeIndices(filter.items));
  }, [current, filter.items]);
  // The sidebar, the confirmation and a zoom always deal with the real folder, not a filtered copy.
  const selected = selectedNode ? real(selectedNode) : undefined;
  const picks = useMemo(() => pickEntries(current, shown, ticks.items), [current, shown, ticks.items]);
  const removal = useRemoval({ setMessage, real, onDiskChanged: props.onDiskChanged, rescanRoot: scans.rescanRoot, clearTicks: ticks.clear });

  useViewKeys(hidden, (e) => {
    if (e.key !== 'Escape' && e.key !== 'Backspace') return;
    if (isTextTarget(e.target) || scans.stack.length <= 1) return;
    e.preventDefault();
    scans.goBack();
  });

  const chooseFolder = () => {
    pickFolder({ directory: true, multiple: false }).then(
      (path) => typeof path === 'string' && scans.scanFolder(path),
      (e) => setMessage({ kind: 'error', text: `Folder picker failed: ${errorText(e)}` }),
    );
  };
  const toggleCategory = useCallback(
    (key: string) => {
      filter.toggle(key);
      setSelectedNode(null);
    },
    [filter.toggle],
  );

  const sidebar = (
    <StorageSidebar
      home={home}
      disk={props.disk}
      current={current}
      categoryTotals={scans.categoryTotals}
      activeCategories={filter.items}
      scanning={scanning}
      onScanRoot={() => scans.scanFolder('/')}
      onScanHome={() => home && scans.scanFolder(home)}
      onChooseFolder={chooseFolder}
      onScanPath={(path) => scans.scanFolder(path)}
      onToggleCategory={toggleCategory}
      onClearFilter={filter.clear}
      onSearch={props.onSearch}
      onTab={props.onTab}
    />
  );
  const footer = (
    <SelectionFooter
      selected={selected}
      onReveal={() => selected && revealNode(selected.path)}
      onRemove={() => removal.removeNode(selected)}
    />
  );
  const bar = (
    <StorageBar
      stack={scans.stack}
      activeCategories={filter.items}
      viewMode={viewMode}
      onBack={scans.goBack}
      onJump={scans.jumpTo}
      onViewMode={setViewMode}
    />
  );

  return (
    <ViewFrame
      {...props}
      sidebarClass="storage-sidebar"
      sidebar={sidebar}
      footer={footer}
      stageClass={scanning ? 'storage-stage busy' : 'storage-stage'}
      bar={bar}
    >
      {hasFda === false && <FullDiskAccessBanner />}
      {/* A root that could not be read says so in its own place. */}
      {scans.unreadable && !scans.stack[0]?.unreadable && <UnreadableBanner unreadable={scans.unreadable} />}
      {message && <MessageBanner message={message} onDismiss={() => setMessage(null)} />}
      <StorageStage
        scanning={scanning}
        current={current}
        shown={shown}
        viewMode={viewMode}
        selectedPath={selectedNode?.path ?? null}
        tickedPaths={ticks.items}
        menu={tileMenu.menu}
        onSelect={setSelectedNode}
        onZoom={scans.zoomInto}
        onReveal={revealNode}
        onRemove={(n) => void removal.removeNode(n)}
        onTick={ticks.toggle}
        onTickAll={ticks.setAll}
        onMenu={tileMenu.open}
        onCloseMenu={closeMenu}
      />
      {viewMode === 'list' && picks.length > 0 && (
        <PickBar
          count={picks.length}
          bytes={picks.reduce((s, n) => s + n.size, 0)}
          onClear={ticks.clear}
          onRemove={() => void removal.removeTicked(picks)}
        />
      )}
      <Legend active={filter.items} onToggle={toggleCategory} />
    </ViewFrame>
  );
}
