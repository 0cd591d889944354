// The storage view: scans into a zoom stack, draws the top folder as a treemap or a list,
// filters by category and moves what the user confirms to the Trash.
import { useCallback, useMemo, useRef, useState } from 'react';
import { askOkCancel, errorText, invokeCommand, pickFolder } from '../shared/bridge';
import { formatBytes } from '../shared/format';
import { BackIcon, BlockyMascot, TrashIcon } from '../shared/icons';
import { categoryLegend } from '../shared/palette';
import type { CategoryStat, DiskStats, Node, ScanResult } from '../shared/types';
import { platformText, wording } from '../shared/wording';
import { DRAG_REGION } from '../shell/dragRegions';
import { isTextTarget, useViewKeys } from '../shell/keyboard';
import { SegmentedControl } from '../shell/SegmentedControl';
import type { ViewProps } from '../shell/views';
import { FileList } from './FileList';
import { activeIndices, capitalise, filterTree, findNode, pickEntries, toggled } from './model';
import { StorageSidebar } from './StorageSidebar';
import { TileMenu } from './TileMenu';
import { Treemap } from './Treemap';
import './storage.css';

export interface StorageViewProps extends ViewProps {
  home: string;
  onDiskChanged: () => void;
  disk: DiskStats | null;
  hasFda: boolean | null;
}

type ViewMode = 'treemap' | 'list';
type Message = { kind: 'info' | 'error'; text: string };

const displayOptions = [
  { id: 'treemap', label: 'Treemap' },
  { id: 'list', label: 'List' },
] as const;

const ignore = () => {};

export function StorageView({ hidden, tab, onTab, onSearch, onAbout, home, onDiskChanged, disk, hasFda }: StorageViewProps) {
  const [zoomStack, setZoomStack] = useState<Node[]>([]);
  const [categoryTotals, setCategoryTotals] = useState<CategoryStat[]>([]);
  const [selectedNode, setSelectedNode] = useState<Node | null>(null);
  const [tileMenu, setTileMenu] = useState<{ node: Node; x: number; y: number } | null>(null);
  const [activeCategories, setActiveCategories] = useState<ReadonlySet<string>>(() => new Set());
  const [viewMode, setViewMode] = useState<ViewMode>('treemap');
  const [tickedPaths, setTickedPaths] = useState<ReadonlySet<string>>(() => new Set());
  const [scanning, setScanning] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);

  // Every scan request carries a number; only requests still in this map may change the view.
  // A new root scan voids every earlier request (the newest root wins), moving about the stack
  // voids the zoom in flight, and a zoom answer is pushed only onto the stack it started from.
  const requestSeq = useRef(0);
  const live = useRef(new Map<number, 'root' | 'zoom'>());
  const stackRef = useRef(zoomStack);
  stackRef.current = zoomStack;

  const settle = (id: number) => {
    if (!live.current.delete(id)) return false;
    setScanning(live.current.size > 0);
    return true;
  };
  const voidZooms = () => {
    for (const [id, kind] of live.current) if (kind === 'zoom') live.current.delete(id);
    setScanning(live.current.size > 0);
  };

  const current = zoomStack.length ? zoomStack[zoomStack.length - 1] : undefined;
  const shown = useMemo(() => {
    if (!current) return null;
    if (activeCategories.size === 0) return current;
    return filterTree(current, activeIndices(activeCategories));
  }, [current, activeCategories]);
  // The sidebar, the confirmation and a zoom always deal with the real folder, not a filtered copy.
  const real = useCallback((node: Node) => findNode(stackRef.current.at(-1), node.path) ?? node, []);
  const selected = selectedNode ? real(selectedNode) : undefined;
  const picks = useMemo(() => pickEntries(current, shown, tickedPaths), [current, shown, tickedPaths]);
  const pickTotal = picks.reduce((s, n) => s + n.size, 0);

  const scanFolder = useCallback((path: string, keepMessage = false) => {
    const id = ++requestSeq.current;
    live.current.clear();
    live.current.set(id, 'root');
    setScanning(true);
    if (!keepMessage) setMessage(null);
    setSelectedNode(null);
    setTileMenu(null);
    invokeCommand<ScanResult>('scan_directory', { path }).then(
      (answer) => {
        if (!settle(id)) return;
        setZoomStack([answer.tree]);
        setCategoryTotals(answer.categories);
        // Ticks name entries of the tree being replaced; none of them may survive into the new one.
        setTickedPaths(new Set());
      },
      (e) => {
        if (!settle(id)) return;
        setMessage({ kind: 'error', text: errorText(e) });
      },
    );
  }, []);

  const zoomInto = useCallback(
    (node: Node) => {
      if (!node.is_dir) return;
      const target = real(node);
      setSelectedNode(null);
      if (target.children && target.children.length > 0) {
        voidZooms();
        setZoomStack((s) => [...s, target]);
        return;
      }
      voidZooms();
      const id = ++requestSeq.current;
      live.current.set(id, 'zoom');
      const from = stackRef.current;
      setScanning(true);
      setMessage(null);
      invokeCommand<ScanResult>('scan_directory', { path: target.path }).then(
        (answer) => {
          if (!settle(id)) return;
          setZoomStack((s) => (s === from ? [...s, answer.tree] : s));
        },
        (e) => {
          if (!settle(id)) return;
          setMessage({ kind: 'error', text: errorText(e) });
        },
      );
    },
    [real],
  );

  const jumpTo = (level: number) => {
    voidZooms();
    setZoomStack((s) => (s.length > level + 1 ? s.slice(0, level + 1) : s));
    setSelectedNode(null);
    setTickedPaths(new Set());
  };
  const goBack = () => {
    if (stackRef.current.length <= 1) return;
    jumpTo(stackRef.current.length - 2);
  };

  useViewKeys(hidden, (e) => {
    if (e.key !== 'Escape' && e.key !== 'Backspace') return;
    if (isTextTarget(e.target) || stackRef.current.length <= 1) return;
    e.preventDefault();
    goBack();
  });

  const chooseFolder = () => {
    pickFolder({ directory: true, multiple: false }).then(
      (path) => typeof path === 'string' && scanFolder(path),
      (e) => setMessage({ kind: 'error', text: `Folder picker failed: ${errorText(e)}` }),
    );
  };

  const toggleCategory = useCallback((key: string) => {
    setActiveCategories((old) => toggled(old, key));
    setSelectedNode(null);
  }, []);

  const revealNode = useCallback((path: string) => {
    invokeCommand('reveal_in_finder', { path }).catch(ignore);
  }, []);

  const afterRemoval = (freed: unknown) => {
    setMessage({ kind: 'info', text: `Freed ${formatBytes(Number(freed))}. Moved to the ${wording.trash}.` });
    onDiskChanged();
    const top = stackRef.current[0];
    if (top) scanFolder(top.path, true);
  };

  const confirm = async (text: string) => {
    try {
      return await askOkCancel(text, { title: 'Confirm delete', kind: 'warning' });
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
      return false;
    }
  };

  const removeNode = async (node: Node | undefined) => {
    if (!node) return;
    const target = real(node);
    const ok = await confirm(`Move "${target.name}" (${formatBytes(target.size)}) to the ${wording.trash}?`);
    if (!ok) return;
    try {
      afterRemoval(await invokeCommand<number>('delete_to_trash', { paths: [target.path] }));
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
    }
  };

  const removeTicked = async () => {
    const entries = picks;
    if (entries.length === 0) return;
    const total = entries.reduce((s, n) => s + n.size, 0);
    const trash = wording.trash;
    const ok = await confirm(
      `Move ${entries.length} ${entries.length === 1 ? 'item' : 'items'} to the ${trash}?\n\n` +
        `This frees about ${formatBytes(total)}. Everything goes to the ${trash}, so it can be put back until you empty it.`,
    );
    if (!ok) return;
    try {
      const freed = await invokeCommand<number>('delete_to_trash', { paths: entries.map((n) => n.path) });
      setTickedPaths(new Set());
      afterRemoval(freed);
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
    }
  };

  const tick = useCallback((path: string) => {
    setTickedPaths((old) => toggled(old, path));
  }, []);
  const tickAll = useCallback((paths: string[], on: boolean) => {
    setTickedPaths((old) => {
      const next = new Set(old);
      for (const p of paths) {
        if (on) next.add(p);
        else next.delete(p);
      }
      return next;
    });
  }, []);

  const openMenu = useCallback((node: Node, x: number, y: number) => setTileMenu({ node, x, y }), []);
  const closeMenu = useCallback(() => setTileMenu(null), []);

  const pill =
    activeCategories.size === 1
      ? capitalise(`${[...activeCategories][0]} only`)
      : activeCategories.size > 1
        ? capitalise(`${activeCategories.size} types`)
        : null;

  return (
    <>
      <StorageSidebar
        hidden={hidden}
        tab={tab}
        onTab={onTab}
        onSearch={onSearch}
        onAbout={onAbout}
        home={home}
        disk={disk}
        current={current}
        categoryTotals={categoryTotals}
        activeCategories={activeCategories}
        selected={selected}
        scanning={scanning}
        onScanRoot={() => scanFolder('/')}
        onScanHome={() => home && scanFolder(home)}
        onChooseFolder={chooseFolder}
        onScanPath={(path) => scanFolder(path)}
        onToggleCategory={toggleCategory}
        onClearFilter={() => setActiveCategories(new Set())}
        onRevealSelected={() => selected && revealNode(selected.path)}
        onRemoveSelected={() => removeNode(selected)}
      />
      <main className={scanning ? 'stage storage-stage busy' : 'stage storage-stage'} hidden={hidden}>
        <div className="stage-bar" {...DRAG_REGION}>
          <button
            type="button"
            className="icon-btn"
            title="Back to parent folder (Esc)"
            aria-label="Back"
            disabled={zoomStack.length <= 1}
            onClick={goBack}
          >
            <BackIcon size={15} />
          </button>
          <nav className="crumbs" aria-label="Breadcrumb">
            {zoomStack.length === 0 ? (
              <span className="crumb current">No folder scanned</span>
            ) : (
              zoomStack.map((level, i) => {
                const last = i === zoomStack.length - 1;
                return (
                  <span key={`${i}:${level.path}`} className="crumb-item">
                    <button
                      type="button"
                      className={last ? 'crumb current' : 'crumb'}
                      title={level.path}
                      disabled={last}
                      onClick={() => jumpTo(i)}
                    >
                      {i === 0 ? level.name || level.path : level.name}
                    </button>
                    {!last && <span className="sep">›</span>}
                  </span>
                );
              })
            )}
          </nav>
          {pill && <span className="filter-pill">{pill}</span>}
          {current && (
            <SegmentedControl
              className="display-switch"
              value={viewMode}
              options={displayOptions}
              onChange={setViewMode}
              label="How to show this folder"
            />
          )}
        </div>
        {hasFda === false && (
          <div className="banner fda">
            <div>
              <strong>Grant Full Disk Access (one time)</strong> to scan every folder without repeated permission prompts.
              Toggle <em>Zelvo</em> on, then quit and reopen the app.
            </div>
            <button
              type="button"
              className="btn primary"
              onClick={() => invokeCommand('open_full_disk_access_settings').catch(ignore)}
            >
              Open Settings
            </button>
          </div>
        )}
        {message && (
          <div className={`banner ${message.kind}`} role={message.kind === 'error' ? 'alert' : 'status'}>
            <div className="banner-text">{message.text}</div>
            <button type="button" className="icon-btn" aria-label="Dismiss" onClick={() => setMessage(null)}>
              ×
            </button>
          </div>
        )}
        <div className="stage-body">
          {scanning ? (
            <div className="placeholder">
              <div className="spinner" />
              <h2 className="placeholder-title">Scanning…</h2>
              <p className="placeholder-hint">
                {platformText('Walking the filesystem in parallel. A whole-Mac scan can take a few minutes.')}
              </p>
            </div>
          ) : !current ? (
            <div className="placeholder">
              <BlockyMascot size={104} className="placeholder-art" />
              <h2 className="placeholder-title">Nothing scanned yet</h2>
              <p className="placeholder-hint">
                Pick a scan on the left. Every rectangle is a file or folder, and its area is its size on disk.
              </p>
              <p className="placeholder-hint dim">
                Double-click to zoom in · right-click or two-finger tap for actions · Esc to go back
              </p>
            </div>
          ) : !shown ? (
            <div className="placeholder">
              <h2 className="placeholder-title">Nothing matches this filter</h2>
              <p className="placeholder-hint">No files of the selected types in this folder.</p>
            </div>
          ) : viewMode === 'treemap' ? (
            <Treemap
              folder={shown}
              selectedPath={selectedNode?.path ?? null}
              onZoom={zoomInto}
              onSelect={setSelectedNode}
              onMenu={openMenu}
            />
          ) : (
            <FileList
              folder={shown}
              tickedPaths={tickedPaths}
              selectedPath={selectedNode?.path ?? null}
              onTick={tick}
              onTickAll={tickAll}
              onZoom={zoomInto}
              onSelect={setSelectedNode}
              onReveal={revealNode}
            />
          )}
          {tileMenu && !scanning && (
            <TileMenu
              node={tileMenu.node}
              x={tileMenu.x}
              y={tileMenu.y}
              onOpen={zoomInto}
              onReveal={(n) => revealNode(n.path)}
              onTrash={(n) => void removeNode(n)}
              onClose={closeMenu}
            />
          )}
        </div>
        {viewMode === 'list' && picks.length > 0 && (
          <div className="pick-bar">
            <span className="pick-count">
              <strong>{picks.length}</strong> selected · {formatBytes(pickTotal)}
            </span>
            <button type="button" className="link-btn" onClick={() => setTickedPaths(new Set())}>
              Clear
            </button>
            <button type="button" className="btn danger" onClick={() => void removeTicked()}>
              <TrashIcon size={14} />
              Move to Trash
            </button>
          </div>
        )}
        <footer className="legend">
          {categoryLegend.map((c) => (
            <button
              key={c.key}
              type="button"
              className={activeCategories.has(c.key) ? 'on' : undefined}
              title={`Filter to ${c.label}`}
              onClick={() => toggleCategory(c.key)}
            >
              <span className="swatch" style={{ background: c.swatch }} />
              {c.label}
            </button>
          ))}
        </footer>
      </main>
    </>
  );
}
