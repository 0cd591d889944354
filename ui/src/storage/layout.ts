// The treemap's geometry, kept pure so it can be tested without a page and computed once per
// change of folder or map size, never per pointer event.
import { hierarchy, treemap, treemapSquarify, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { Node } from '../shared/types';

export const MIN_TILE_AREA = 24;
export const MAX_DEPTH = 4;
export const HEADER_HEIGHT = 17;
export const PADDING = 2;
export const MIN_MAP = { width: 320, height: 280 } as const;
export const INITIAL_MAP = { width: 900, height: 600 } as const;
const CHAR_WIDTH = 0.56;
const GOLDEN = (1 + Math.sqrt(5)) / 2;

export interface Tile {
  node: Node;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  depth: number;
  /** Index of the drawn parent tile, -1 for tiles directly in the shown folder. */
  parent: number;
  folder: boolean;
}

/**
 * How wide a character is drawn, in pixels, at a font size and weight. The page measures the font
 * it uses (see textMeasure); without a measured font every character is 0.56 of the font size.
 */
export interface TextMeasure {
  char(ch: string, fontSize: number, weight: number): number;
}

export const fixedMeasure: TextMeasure = { char: (_ch, fontSize) => fontSize * CHAR_WIDTH };

export function textWidth(text: string, fontSize: number, measure: TextMeasure = fixedMeasure, weight = 400): number {
  let width = 0;
  for (const ch of text) width += measure.char(ch, fontSize, weight);
  return width;
}

/**
 * The name cut to fit `width`: whole when it fits, else its longest start that fits with "…"
 * after it; nothing when the room holds fewer than three characters or the cut keeps fewer than
 * two. Cuts by code points, so a name is never split inside a surrogate pair.
 */
export function fitLabel(text: string, width: number, fontSize: number, measure: TextMeasure = fixedMeasure, weight = 400): string | null {
  if (width < 3 * measure.char('n', fontSize, weight)) return null;
  if (textWidth(text, fontSize, measure, weight) <= width) return text;
  const room = width - measure.char('…', fontSize, weight);
  const points = Array.from(text);
  let used = 0;
  let kept = 0;
  while (kept < points.length) {
    const next = used + measure.char(points[kept], fontSize, weight);
    if (next > room) break;
    used = next;
    kept++;
  }
  return kept < 2 ? null : points.slice(0, kept).join('') + '…';
}

/** The map size from a measured box: whole pixels, never below the smallest map. */
export function mapSize(width: number, height: number): { width: number; height: number } {
  return {
    width: Math.max(MIN_MAP.width, Math.floor(width) || 0),
    height: Math.max(MIN_MAP.height, Math.floor(height) || 0),
  };
}

interface Level {
  node: Node;
  depth: number;
}

const size = (n: Node) => (Number.isFinite(n.size) && n.size > 0 ? n.size : 0);

/**
 * Lays out the shown folder. Each node's area is its own size: a folder's value in the hierarchy
 * is its size less its delivered children, so the entries the scan pruned keep their room and a
 * big folder with few kept entries is never drawn smaller than a small one.
 */
export function layoutTreemap(folder: Node, width: number, height: number): Tile[] {
  // Nothing below the deepest drawn level is drawn, and a folder's total no longer depends on
  // its children, so the hierarchy stops there. Entries of no size take no room at all.
  // A node whose whole area is under the smallest drawn area cannot hold a drawn tile either, and
  // since its area is its size, leaving its entries out changes no other tile.
  const total = Math.max(size(folder), (folder.children ?? []).reduce((s, c) => s + size(c), 0));
  if (total === 0) return [];
  const pixelsPerByte = (width * height) / total;
  const limited = hierarchy<Level>({ node: folder, depth: 0 }, ({ node, depth }) => {
    if (depth >= MAX_DEPTH || size(node) * pixelsPerByte < MIN_TILE_AREA) return undefined;
    const kids = node.children?.filter((c) => size(c) > 0);
    return kids && kids.length ? kids.map((c) => ({ node: c, depth: depth + 1 })) : undefined;
  });
  // The sum over the drawn hierarchy, so a folder cut off at the deepest level counts whole.
  limited.eachAfter((node) => {
    const d = node as { -readonly [K in keyof typeof node]: (typeof node)[K] };
    const own = size(d.data.node);
    if (!d.children) {
      d.value = own;
      return;
    }
    const kept = d.children.reduce((s, c) => s + size(c.data.node), 0);
    d.value = Math.max(0, own - kept) + d.children.reduce((s, c) => s + (c.value ?? 0), 0);
  });
  if (!limited.value) return [];
  limited.sort((a, b) => (b.value ?? 0) - (a.value ?? 0));

  const laidOut = treemap<Level>()
    .size([width, height])
    .paddingOuter(PADDING)
    .paddingInner(PADDING)
    // After the outer padding, which sets the top padding too.
    .paddingTop((d) => (d.depth >= 1 && d.depth <= 3 ? HEADER_HEIGHT : PADDING))
    .round(true)
    .tile(treemapSquarify.ratio(GOLDEN))(limited);

  const tiles: Tile[] = [];
  const index = new Map<HierarchyRectangularNode<Level>, number>();
  for (const d of laidOut.descendants()) {
    if (d.depth < 1 || d.depth > MAX_DEPTH) continue;
    const area = (d.x1 - d.x0) * (d.y1 - d.y0);
    if (!(area >= MIN_TILE_AREA)) continue;
    const parent = d.parent && index.has(d.parent) ? index.get(d.parent)! : -1;
    index.set(d, tiles.length);
    tiles.push({ node: d.data.node, x0: d.x0, y0: d.y0, x1: d.x1, y1: d.y1, depth: d.depth, parent, folder: false });
  }
  for (const t of tiles) if (t.parent >= 0) tiles[t.parent].folder = true;
  return tiles;
}
