// The shown folder as a squarified treemap. Tiles are drawn once per layout; the pointer only
// moves the tooltip, which keeps its own state, so hovering never redraws the tiles.
import { forwardRef, memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import { formatBytes, formatCount } from '../shared/format';
import { LockIcon } from '../shared/icons';
import { containerColors, leafColor } from '../shared/palette';
import type { Node } from '../shared/types';
import { fitLabel, HEADER_HEIGHT, INITIAL_MAP, layoutTreemap, mapSize, textWidth, type TextMeasure, type Tile } from './layout';
import { pageMeasure, pageMeasureAfterFonts } from './textMeasure';

export interface TreemapProps {
  folder: Node;
  selectedPath: string | null;
  onZoom: (node: Node) => void;
  onSelect: (node: Node) => void;
  onMenu: (node: Node, x: number, y: number) => void;
}

export function Treemap({ folder, selectedPath, onZoom, onSelect, onMenu }: TreemapProps) {
  const wrapRef = useRef<HTMLDivElement>(null);
  const tooltipRef = useRef<TooltipHandle>(null);
  // Where the pointer last was over the map, while it is there.
  const pointer = useRef<{ x: number; y: number } | null>(null);
  // Unknown until measured, before the first paint: laying out at a guessed size would draw
  // every tile twice on the way to the first map.
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [measure, setMeasure] = useState<TextMeasure>(() => pageMeasure());

  useLayoutEffect(() => {
    const wrap = wrapRef.current;
    if (!wrap) return;
    const measure = () => {
      const box = wrap.getBoundingClientRect();
      const next = mapSize(box.width, box.height);
      setSize((old) => (old && old.width === next.width && old.height === next.height ? old : next));
    };
    measure();
    let live = true;
    document.fonts?.ready.then(
      () => {
        if (!live) return;
        measure();
        setMeasure(pageMeasureAfterFonts());
      },
      () => {},
    );
    if (typeof ResizeObserver === 'undefined') return () => void (live = false);
    const observer = new ResizeObserver(measure);
    observer.observe(wrap);
    return () => {
      live = false;
      observer.disconnect();
    };
  }, []);

  const { width, height } = size ?? INITIAL_MAP;
  const tiles = useMemo(() => (size ? layoutTreemap(folder, width, height) : []), [folder, size, width, height]);

  const tileAt = (target: EventTarget | null): Tile | undefined => {
    const g = target instanceof Element ? target.closest('[data-tile]') : null;
    return g ? tiles[Number(g.getAttribute('data-tile'))] : undefined;
  };

  // A new layout (a zoom, a new size) puts other tiles under a pointer that has not moved: the
  // card follows what is under it now, never the tile that was there before.
  useEffect(() => {
    const at = pointer.current;
    if (!at) return;
    const tile = tileAt(document.elementFromPoint?.(at.x, at.y) ?? null);
    if (tile) tooltipRef.current?.show(tile.node, at.x, at.y);
    else tooltipRef.current?.hide();
  }, [tiles]);

  const onMove = (e: ReactMouseEvent) => {
    pointer.current = { x: e.clientX, y: e.clientY };
    const tile = tileAt(e.target);
    if (tile) tooltipRef.current?.show(tile.node, e.clientX, e.clientY);
    else tooltipRef.current?.hide();
  };
  const onClick = (e: ReactMouseEvent) => {
    const tile = tileAt(e.target);
    if (!tile) return;
    e.stopPropagation();
    onSelect(tile.node);
  };
  const onDoubleClick = (e: ReactMouseEvent) => {
    const tile = tileAt(e.target);
    if (!tile) return;
    e.stopPropagation();
    if (tile.node.is_dir) onZoom(tile.node);
  };
  const onContextMenu = (e: ReactMouseEvent) => {
    const tile = tileAt(e.target);
    if (!tile) return;
    e.preventDefault();
    e.stopPropagation();
    onSelect(tile.node);
    tooltipRef.current?.hide();
    onMenu(tile.node, e.clientX, e.clientY);
  };
  const hide = useCallback(() => {
    pointer.current = null;
    tooltipRef.current?.hide();
  }, []);

  return (
    <div className="treemap-wrap" ref={wrapRef} onMouseLeave={hide}>
      <svg
        className="treemap"
        width={width}
        height={height}
        viewBox={`0 0 ${width} ${height}`}
        onMouseMove={onMove}
        onMouseOver={onMove}
        onClick={onClick}
        onDoubleClick={onDoubleClick}
        onContextMenu={onContextMenu}
      >
        <Tiles tiles={tiles} selectedPath={selectedPath} measure={measure} />
      </svg>
      <TreemapTooltip ref={tooltipRef} />
    </div>
  );
}

export const Tiles = memo(function Tiles({ tiles, selectedPath, measure }: { tiles: Tile[]; selectedPath: string | null; measure?: TextMeasure }) {
  return (
    <>
      {tiles.map((t, i) => (
        <TileShape key={t.node.path} tile={t} index={i} selected={t.node.path === selectedPath} measure={measure} />
      ))}
    </>
  );
});

// Drawn in the map's own coordinates: a transform on every group has the engine lay out and paint
// each tile in a space of its own, which shows without a GPU.
interface TileShapeProps {
  tile: Tile;
  index: number;
  selected: boolean;
  measure?: TextMeasure;
}

const TileShape = memo(function TileShape({ tile, index, selected, measure }: TileShapeProps) {
  const { x0: x, y0: y, node } = tile;
  const w = tile.x1 - x;
  const h = tile.y1 - y;
  let classes = tile.folder ? 'cell container' : node.is_dir ? 'cell leaf leaf-dir' : 'cell leaf';
  if (selected) classes += ' selected';

  if (tile.folder) {
    const colors = containerColors(node.name, tile.depth);
    const sizeText = formatBytes(node.size);
    const sizeRoom = textWidth(sizeText, 10, measure, 500);
    const showSize = w > sizeRoom + 60;
    const title = h > HEADER_HEIGHT ? fitLabel(node.name, w - 12 - (showSize ? sizeRoom + 8 : 0), 10.5, measure, 600) : null;
    return (
      <g className={classes} data-tile={index}>
        <rect className="cell-body" x={x} y={y} width={w} height={h} rx={4} fill={colors.fill} stroke={colors.border} strokeWidth={1.2} />
        <rect className="cell-head" x={x} y={y} width={w} height={Math.min(HEADER_HEIGHT, h)} rx={4} fill={colors.header} />
        {title && (
          <text className="cell-title" x={x + 6} y={y + 12} fill={colors.label}>
            {title}
          </text>
        )}
        {title && showSize && (
          <text className="cell-title size" x={x + w - 6} y={y + 12} textAnchor="end" fill={colors.label}>
            {sizeText}
          </text>
        )}
      </g>
    );
  }

  const label = fitLabel(node.name, w - 8, 10.5, measure, 500);
  const showLabel = label !== null && w > 34 && h > 15;
  const showSize = showLabel && h > 30 && w > 52;
  return (
    <g className={classes} data-tile={index}>
      <rect className="cell-body" x={x} y={y} width={w} height={h} rx={3} fill={leafColor(node.category, tile.depth)} />
      {showLabel && (
        <text className="cell-label" x={x + 5} y={y + 12}>
          {label}
        </text>
      )}
      {showSize && (
        <text className="cell-size" x={x + 5} y={y + 24}>
          {formatBytes(node.size)}
        </text>
      )}
    </g>
  );
});

export interface TooltipHandle {
  show(node: Node, x: number, y: number): void;
  hide(): void;
}

/** Where the card goes: beside the pointer, flipped to the other side near the window's edges. */
export function tooltipPlacement(x: number, y: number, winWidth: number, winHeight: number) {
  const style: { left?: number; right?: number; top?: number; bottom?: number } = {};
  if (x > winWidth - 260) style.right = winWidth - x + 14;
  else style.left = x + 14;
  if (y > winHeight - 120) style.bottom = winHeight - y + 14;
  else style.top = y + 14;
  return style;
}

export const TreemapTooltip = forwardRef<TooltipHandle>(function TreemapTooltip(_, ref) {
  const [at, setAt] = useState<{ node: Node; x: number; y: number } | null>(null);
  useImperativeHandle(
    ref,
    () => ({
      show: (node, x, y) => setAt((old) => (old && old.node === node && old.x === x && old.y === y ? old : { node, x, y })),
      hide: () => setAt(null),
    }),
    [],
  );
  if (!at) return null;
  const { node } = at;
  return (
    <div className="tooltip" role="tooltip" style={tooltipPlacement(at.x, at.y, window.innerWidth, window.innerHeight)}>
      <div className="tooltip-name">{node.name}</div>
      <div className="tooltip-size">{formatBytes(node.size)}</div>
      <div className="tooltip-meta">{node.is_dir ? `${formatCount(node.file_count)} files` : 'File'}</div>
      <UnreadableNote node={node} />
    </div>
  );
});

/** A folder that could not be read, or one holding such folders (which have no area to show). */
function UnreadableNote({ node }: { node: Node }) {
  const inside = node.unreadable ? 0 : (node.children ?? []).filter((c) => c.unreadable).length;
  if (!node.unreadable && inside === 0) return null;
  return (
    <div className="tooltip-meta tooltip-unreadable">
      <LockIcon size={11} />
      {node.unreadable ? 'Could not be read' : inside === 1 ? '1 folder inside could not be read' : `${inside} folders inside could not be read`}
    </div>
  );
}
