// The storage view's left column: scan actions, the volume gauge, then the places to start from
// or the panels describing the current scan, and the selected item's actions.
import { useState } from 'react';
import type { ReactNode } from 'react';
import { formatBytes, formatCount, shortPath } from '../shared/format';
import {
  ArchiveIcon,
  BackIcon,
  categoryIcons,
  FolderIcon,
  HomeIcon,
  ImageIcon,
  MacIcon,
  RevealIcon,
  TrashIcon,
  VideoIcon,
} from '../shared/icons';
import { categoryKeys, categoryLabel, categorySwatch } from '../shared/palette';
import type { CategoryStat, DiskStats, Node, ViewId } from '../shared/types';
import { keyCap, platformText, wording } from '../shared/wording';
import { FootLinks } from '../shell/FootLinks';
import { SidebarHeader } from '../shell/SidebarHeader';
import { joinHome } from './model';

type IconComponent = (props: { size?: number }) => ReactNode;

/** Places under the home folder; their labels and paths are the Mac's, shown through the platform table. */
export const homePlaces: ReadonlyArray<{ label: string; relative: string; icon: IconComponent; hint?: string }> = [
  { label: 'Downloads', relative: 'Downloads', icon: FolderIcon, hint: 'usually the fastest win' },
  { label: 'Desktop', relative: 'Desktop', icon: FolderIcon },
  { label: 'Documents', relative: 'Documents', icon: FolderIcon },
  { label: 'Movies', relative: 'Movies', icon: VideoIcon, hint: 'video is the biggest by far' },
  { label: 'Pictures', relative: 'Pictures', icon: ImageIcon },
  { label: 'Library caches', relative: 'Library/Caches', icon: ArchiveIcon, hint: 'safe to clear' },
  { label: 'Trash', relative: '.Trash', icon: TrashIcon, hint: 'already deleted, still on disk' },
];

export function usageColor(fraction: number): string {
  if (fraction >= 0.9) return 'var(--red)';
  if (fraction >= 0.75) return 'var(--orange)';
  return 'var(--accent)';
}

export interface StorageSidebarProps {
  hidden: boolean;
  tab: ViewId;
  onTab: (id: ViewId) => void;
  onSearch: () => void;
  onAbout: () => void;
  home: string;
  disk: DiskStats | null;
  current: Node | undefined;
  categoryTotals: CategoryStat[];
  activeCategories: ReadonlySet<string>;
  selected: Node | undefined;
  scanning: boolean;
  onScanRoot: () => void;
  onScanHome: () => void;
  onChooseFolder: () => void;
  onScanPath: (path: string) => void;
  onToggleCategory: (key: string) => void;
  onClearFilter: () => void;
  onRevealSelected: () => void;
  onRemoveSelected: () => void;
}

export function StorageSidebar(props: StorageSidebarProps) {
  const { hidden, home, disk, current, categoryTotals, activeCategories, selected, scanning } = props;
  const [showPlaces, setShowPlaces] = useState(false);
  const placesShown = !current || showPlaces;

  return (
    <aside className="sidebar storage-sidebar" hidden={hidden}>
      <SidebarHeader tab={props.tab} onTab={props.onTab} onSearch={props.onSearch} />
      <div className="scan-actions">
        <button type="button" className="btn primary" disabled={scanning} onClick={props.onScanRoot}>
          <MacIcon size={16} />
          {platformText('Scan Full Mac')}
        </button>
        <button type="button" className="btn" disabled={scanning || !home} onClick={props.onScanHome}>
          <HomeIcon size={16} />
          Scan Home
        </button>
        <button type="button" className="btn" disabled={scanning} onClick={props.onChooseFolder}>
          <FolderIcon size={16} />
          Choose Folder
        </button>
      </div>
      {disk && (
        <section className="panel pinned disk-panel">
          <div className="panel-title">{`${disk.name || 'Disk'} storage`}</div>
          <DiskGauge disk={disk} />
          <CapacityBar disk={disk} />
        </section>
      )}
      <div className="sidebar-scroll">
        {placesShown ? (
          <>
            {current && (
              <button type="button" className="back-strip" onClick={() => setShowPlaces(false)}>
                <BackIcon size={13} />
                Back to this scan
              </button>
            )}
            <PlacesPanel
              home={home}
              onScanHome={() => {
                setShowPlaces(false);
                props.onScanHome();
              }}
              onScanPath={(path) => {
                setShowPlaces(false);
                props.onScanPath(path);
              }}
              onSearch={props.onSearch}
              onTab={props.onTab}
            />
          </>
        ) : (
          <>
            <section className="panel">
              <div className="panel-title">
                <span>Current view</span>
                <button type="button" className="link-btn" onClick={() => setShowPlaces(true)}>
                  Places
                </button>
              </div>
              {current && (
                <div className="kv">
                  <div>
                    <span>Folder</span>
                    <span className="mono" title={current.path}>
                      {shortPath(current.path, home)}
                    </span>
                  </div>
                  <div>
                    <span>Size</span>
                    <span className="accent">{formatBytes(current.size)}</span>
                  </div>
                  <div>
                    <span>Files</span>
                    <span>{formatCount(current.file_count)}</span>
                  </div>
                </div>
              )}
            </section>
            <section className="panel">
              <div className="panel-title">
                <span>File types</span>
                {activeCategories.size > 0 && (
                  <button type="button" className="link-btn" onClick={props.onClearFilter}>
                    Clear
                  </button>
                )}
              </div>
              {categoryTotals.length === 0 ? (
                <p className="panel-empty">No scan yet.</p>
              ) : (
                <>
                  <RingChart totals={categoryTotals} active={activeCategories} onToggle={props.onToggleCategory} />
                  <CategoryList totals={categoryTotals} active={activeCategories} onToggle={props.onToggleCategory} />
                </>
              )}
            </section>
          </>
        )}
      </div>
      <div className="sidebar-footer">
        {selected ? (
          <div className="sel">
            <div className="sel-name" title={selected.path}>
              {selected.name}
            </div>
            <div className="sel-meta">
              {formatBytes(selected.size)}
              {selected.is_dir && ` · ${formatCount(selected.file_count)} files`}
            </div>
            <div className="sel-actions">
              <button type="button" className="btn" title={`Show this in ${wording.fileManager}`} onClick={props.onRevealSelected}>
                <RevealIcon size={14} />
                Reveal
              </button>
              <button type="button" className="btn danger" title={`Move this to the ${wording.trash}`} onClick={props.onRemoveSelected}>
                <TrashIcon size={14} />
                Delete
              </button>
            </div>
          </div>
        ) : (
          <p className="panel-empty sel-none">Click a tile to select it.</p>
        )}
        <FootLinks onAbout={props.onAbout} />
      </div>
    </aside>
  );
}

function PlacesPanel({
  home,
  onScanHome,
  onScanPath,
  onSearch,
  onTab,
}: {
  home: string;
  onScanHome: () => void;
  onScanPath: (path: string) => void;
  onSearch: () => void;
  onTab: (id: ViewId) => void;
}) {
  const place = (key: string, Glyph: IconComponent, label: string, hint: string | undefined, act: () => void) => (
    <li key={key}>
      <button type="button" className="place" disabled={!home} onClick={act}>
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
  return (
    <>
      <section className="panel">
        <div className="panel-title">Start somewhere</div>
        <ul className="places">
          {place('~', HomeIcon, 'Home folder', 'everything you own', onScanHome)}
          {homePlaces.map((p) =>
            place(p.relative, p.icon, platformText(p.label), p.hint, () => onScanPath(joinHome(home, platformText(p.relative)))),
          )}
        </ul>
      </section>
      <section className="panel">
        <div className="panel-title">Good to know</div>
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
      </section>
    </>
  );
}

const GAUGE = 78;
const GAUGE_STROKE = 8;

export function DiskGauge({ disk }: { disk: DiskStats }) {
  const fraction = disk.total > 0 ? disk.used / disk.total : 0;
  const color = usageColor(fraction);
  const r = (GAUGE - GAUGE_STROKE) / 2;
  const circumference = 2 * Math.PI * r;
  const arc = Math.min(1, Math.max(0, fraction)) * circumference;
  return (
    <div className="disk-gauge">
      <div className="gauge-ring">
        <svg width={GAUGE} height={GAUGE} viewBox={`0 0 ${GAUGE} ${GAUGE}`}>
          <circle cx={GAUGE / 2} cy={GAUGE / 2} r={r} fill="none" stroke="var(--track)" strokeWidth={GAUGE_STROKE} />
          <circle
            className="gauge-arc"
            cx={GAUGE / 2}
            cy={GAUGE / 2}
            r={r}
            fill="none"
            stroke={color}
            strokeWidth={GAUGE_STROKE}
            strokeLinecap="round"
            strokeDasharray={`${arc} ${circumference}`}
            transform={`rotate(-90 ${GAUGE / 2} ${GAUGE / 2})`}
          />
        </svg>
        <div className="gauge-centre">
          <span className="gauge-pct" style={{ color }}>{`${Math.round(fraction * 100)}%`}</span>
          <span className="gauge-caption">used</span>
        </div>
      </div>
      <div className="gauge-rows">
        <div>
          <span>Total</span>
          <span>{formatBytes(disk.total)}</span>
        </div>
        <div>
          <span>Used</span>
          <span style={{ color }}>{formatBytes(disk.used)}</span>
        </div>
        <div>
          <span>Free</span>
          <span style={{ color: 'var(--green)' }}>{formatBytes(disk.available)}</span>
        </div>
      </div>
    </div>
  );
}

function CapacityBar({ disk }: { disk: DiskStats }) {
  const fraction = disk.total > 0 ? disk.used / disk.total : 0;
  return (
    <div className="capacity-bar">
      <div
        className="capacity-fill"
        style={{ width: `${Math.min(100, Math.max(0, fraction * 100))}%`, background: usageColor(fraction) }}
      />
    </div>
  );
}

const RING_BOX = 146;

export function RingChart({
  totals,
  active,
  onToggle,
}: {
  totals: CategoryStat[];
  active: ReadonlySet<string>;
  onToggle: (key: string) => void;
}) {
  const kept = totals
    .map((t, i) => ({ t, i }))
    .filter(({ t }) => t.bytes > 0)
    .sort((a, b) => b.t.bytes - a.t.bytes || a.i - b.i)
    .map(({ t }) => t);
  const total = kept.reduce((s, t) => s + t.bytes, 0);
  const rings = kept.slice(0, 5);
  if (rings.length === 0 || total === 0) return <p className="panel-empty">No scan yet.</p>;
  const c = RING_BOX / 2;
  return (
    <div className="ring-chart">
      <svg width={RING_BOX} height={RING_BOX} viewBox={`0 0 ${RING_BOX} ${RING_BOX}`}>
        {rings.map((t, i) => {
          const r = RING_BOX / 2 - 7 / 2 - 1 - 10 * i;
          if (r < 7) return null;
          const circumference = 2 * Math.PI * r;
          const arc = Math.max(2, circumference * (t.bytes / total));
          const dimmed = active.size > 0 && !active.has(t.key);
          return (
            <g key={t.key} className="ring" style={{ opacity: dimmed ? 0.28 : 1 }}>
              <circle cx={c} cy={c} r={r} fill="none" stroke="var(--track)" strokeWidth={7} />
              <circle
                className="ring-arc"
                cx={c}
                cy={c}
                r={r}
                fill="none"
                stroke={categorySwatch(t.key)}
                strokeWidth={7}
                strokeLinecap="round"
                strokeDasharray={`${arc} ${circumference}`}
                transform={`rotate(-90 ${c} ${c})`}
                onClick={() => onToggle(t.key)}
              >
                <title>{`${categoryLabel(t.key)}: ${formatBytes(t.bytes)} (${((t.bytes / total) * 100).toFixed(1)}%)`}</title>
              </circle>
            </g>
          );
        })}
      </svg>
      <div className="ring-centre">
        <span className="ring-total">{formatBytes(total)}</span>
        <span className="ring-caption">scanned</span>
      </div>
    </div>
  );
}

export function categoryShare(bytes: number, sum: number): string {
  if (bytes <= 0) return '';
  const share = sum > 0 ? (bytes / sum) * 100 : 0;
  if (share < 0.5) return '<1%';
  return `${Math.round(share)}%`;
}

function CategoryList({
  totals,
  active,
  onToggle,
}: {
  totals: CategoryStat[];
  active: ReadonlySet<string>;
  onToggle: (key: string) => void;
}) {
  const sum = totals.reduce((s, t) => s + t.bytes, 0);
  return (
    <div className="cat-list">
      {categoryKeys.map((key) => {
        const bytes = totals.find((t) => t.key === key)?.bytes ?? 0;
        const Glyph = categoryIcons[key];
        const swatch = categorySwatch(key);
        const muted = bytes === 0;
        return (
          <label key={key} className={muted ? 'cat-row muted' : 'cat-row'} style={{ ['--swatch' as string]: swatch }}>
            <input type="checkbox" checked={active.has(key)} disabled={muted} onChange={() => onToggle(key)} />
            <span className="cat-check" />
            <span className="cat-icon" style={{ color: swatch }}>
              <Glyph size={14} />
            </span>
            <span className="cat-label">{categoryLabel(key)}</span>
            <span className="cat-share">{categoryShare(bytes, sum)}</span>
            <span className="cat-bytes">{formatBytes(bytes)}</span>
          </label>
        );
      })}
    </div>
  );
}
