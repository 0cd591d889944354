import { describe, expect, it } from 'vitest';
import type { Node } from '../../../src/shared/types';
import { fitLabel, layoutTreemap, mapSize, MAX_DEPTH, MIN_TILE_AREA, textWidth, type TextMeasure, type Tile } from '../../../src/storage/layout';
import { GB, homeScan, MB } from '../../support/storageFixture';

const file = (path: string, size: number, category = 7): Node => ({
  name: path.split('/').pop()!,
  path,
  size,
  is_dir: false,
  file_count: 1,
  category,
});
const dir = (path: string, children: Node[] | undefined, size?: number): Node => ({
  name: path.split('/').pop()!,
  path,
  size: size ?? (children ?? []).reduce((s, c) => s + c.size, 0),
  is_dir: true,
  file_count: (children ?? []).reduce((s, c) => s + c.file_count, 0),
  category: 7,
  ...(children ? { children } : {}),
});

const area = (t: Tile) => (t.x1 - t.x0) * (t.y1 - t.y0);

/** A tree deeper than the drawn levels, each level with a few sizeable entries. */
function deepTree(path: string, depth: number): Node {
  if (depth === 0) return file(`${path}/f`, 64 * MB);
  return dir(path, [deepTree(`${path}/a`, depth - 1), deepTree(`${path}/b`, depth - 1), file(`${path}/x`, 40 * MB)]);
}

describe('layoutTreemap', () => {
  const cases: [string, Node, number, number][] = [
    ['the home fixture', homeScan().tree, 1200, 760],
    ['the home fixture at the smallest map', homeScan().tree, 320, 280],
    ['a tree deeper than the drawn levels', deepTree('/d', 7), 900, 600],
  ];

  it.each(cases)('keeps every tile inside its parent and the map, siblings apart: %s', (_, root, w, h) => {
    const tiles = layoutTreemap(root, w, h);
    expect(tiles.length).toBeGreaterThan(5);
    for (const t of tiles) {
      for (const v of [t.x0, t.y0, t.x1, t.y1]) expect(Number.isInteger(v)).toBe(true);
      expect(t.x0).toBeGreaterThanOrEqual(0);
      expect(t.y0).toBeGreaterThanOrEqual(0);
      expect(t.x1).toBeLessThanOrEqual(w);
      expect(t.y1).toBeLessThanOrEqual(h);
      expect(area(t)).toBeGreaterThanOrEqual(MIN_TILE_AREA);
      expect(t.depth).toBeGreaterThanOrEqual(1);
      expect(t.depth).toBeLessThanOrEqual(MAX_DEPTH);
      if (t.parent >= 0) {
        const p = tiles[t.parent];
        expect(p.depth).toBe(t.depth - 1);
        expect(p.folder).toBe(true);
        expect(t.node.path.startsWith(p.node.path + '/')).toBe(true);
        expect(t.x0).toBeGreaterThanOrEqual(p.x0);
        expect(t.x1).toBeLessThanOrEqual(p.x1);
        // Folders at levels 1 to 3 keep a header strip above their entries.
        expect(t.y0).toBeGreaterThanOrEqual(p.y0 + (p.depth <= 3 ? 17 : 2));
        expect(t.y1).toBeLessThanOrEqual(p.y1);
      } else {
        expect(t.depth).toBe(1);
      }
    }
    // Siblings never overlap.
    for (let i = 0; i < tiles.length; i++) {
      for (let j = i + 1; j < tiles.length; j++) {
        const a = tiles[i];
        const b = tiles[j];
        if (a.parent !== b.parent || a.depth !== b.depth) continue;
        const apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
        expect(apart, `${a.node.path} overlaps ${b.node.path}`).toBe(true);
      }
    }
    // Parents come before their children.
    tiles.forEach((t, i) => expect(t.parent).toBeLessThan(i));
  });

  it('stops at the fourth level, where folders are drawn as leaves', () => {
    const tiles = layoutTreemap(deepTree('/d', 7), 1600, 1200);
    const deepest = tiles.filter((t) => t.depth === MAX_DEPTH);
    expect(deepest.length).toBeGreaterThan(0);
    expect(deepest.every((t) => !t.folder)).toBe(true);
    expect(deepest.some((t) => t.node.is_dir)).toBe(true);
    expect(Math.max(...tiles.map((t) => t.depth))).toBe(MAX_DEPTH);
  });

  it('drops tiles under 24 square pixels and draws a folder of only tiny entries as a leaf', () => {
    const crowd = dir('/r/crowd', Array.from({ length: 400 }, (_, i) => file(`/r/crowd/f${i}`, MB)));
    const root = dir('/r', [file('/r/big', 4000 * MB), crowd]);
    const tiles = layoutTreemap(root, 320, 280);
    expect(tiles.every((t) => area(t) >= MIN_TILE_AREA)).toBe(true);
    const crowdTile = tiles.find((t) => t.node.path === '/r/crowd')!;
    expect(crowdTile).toBeDefined();
    expect(tiles.some((t) => t.node.path.startsWith('/r/crowd/'))).toBe(false);
    expect(crowdTile.folder).toBe(false);
  });

  it('gives a folder the area of its size, counting what the scan pruned', () => {
    // Ten gigabytes of which the scan kept one file, beside five gigabytes delivered whole.
    const sparse = dir('/r/sparse', [file('/r/sparse/kept', 1 * GB)], 10 * GB);
    const full = dir('/r/full', Array.from({ length: 5 }, (_, i) => file(`/r/full/f${i}`, 1 * GB)));
    const tiles = layoutTreemap(dir('/r', [full, sparse]), 1000, 700);
    const a = area(tiles.find((t) => t.node.path === '/r/sparse')!);
    const b = area(tiles.find((t) => t.node.path === '/r/full')!);
    expect(a / b).toBeGreaterThan(1.8);
    expect(a / b).toBeLessThan(2.2);
    // The kept file takes about a tenth of its folder, not all of it.
    const kept = area(tiles.find((t) => t.node.path === '/r/sparse/kept')!);
    expect(kept / a).toBeLessThan(0.15);
  });

  it('answers no tiles and no NaN when every size is zero', () => {
    const zero = dir('/z', [file('/z/a', 0), dir('/z/b', [file('/z/b/c', 0)], 0)], 0);
    expect(layoutTreemap(zero, 900, 600)).toEqual([]);
    const someZero = dir('/m', [file('/m/a', 0), file('/m/b', 10 * MB), dir('/m/e', [file('/m/e/x', 0)], 0)]);
    const tiles = layoutTreemap(someZero, 900, 600);
    expect(tiles.map((t) => t.node.path)).toEqual(['/m/b']);
    for (const t of tiles) for (const v of [t.x0, t.y0, t.x1, t.y1]) expect(Number.isFinite(v)).toBe(true);
  });

  it('draws nothing for a folder without children', () => {
    expect(layoutTreemap(dir('/e', undefined, 5 * GB), 900, 600)).toEqual([]);
  });
});

describe('fitLabel and mapSize', () => {
  it.each([
    ['a name that fits', 'Movies', 200, 10.5, 'Movies'],
    ['a 60 px leaf shows 8 characters, the eighth an ellipsis', 'Holiday 2023.mov', 52, 10.5, 'Holiday…'],
    ['exactly n characters stay whole', 'abcdefgh', 52, 10.5, 'abcdefgh'],
    ['under three characters of room gives no label', 'abcdef', 17, 10.5, null],
    ['emoji count as one character each', '😀😀😀😀😀😀😀😀😀😀', 52, 10.5, '😀😀😀😀😀😀😀…'],
    ['a cut never splits a surrogate pair', 'ab😀cd', 23.6, 10.5, 'ab😀…'],
  ])('%s', (_, text, width, font, want) => {
    const got = fitLabel(text, width, font);
    expect(got).toBe(want);
    if (got) expect(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(got)).toBe(false);
  });

  // A font whose letters differ in width, as real ones do: W and M twice an i's room.
  const uneven: TextMeasure = { char: (ch, size) => size * (/[WM]/.test(ch) ? 1 : /[il.]/.test(ch) ? 0.3 : ch === '…' ? 0.8 : 0.6) };
  it.each([
    ['narrow letters fit more of a name', 'illicit.file', 40, 'illicit.…'],
    ['wide letters fewer', 'WWMMWWMM', 40, 'WWM…'],
    ['a name that fits is whole', 'Wall', 40, 'Wall'],
    ['room for under three letters: nothing', 'abc', 17, null],
    ['a cut that keeps under two letters: nothing', 'WMWMWM', 19, null],
  ])('cuts by the widths of the font in use: %s', (_, text, width, want) => {
    const got = fitLabel(text, width, 10, uneven);
    expect(got).toBe(want);
    if (got) expect(textWidth(got, 10, uneven)).toBeLessThanOrEqual(width);
  });

  it('rounds the measured box down and never goes below 320 by 280', () => {
    expect(mapSize(1000.9, 640.4)).toEqual({ width: 1000, height: 640 });
    expect(mapSize(0, 0)).toEqual({ width: 320, height: 280 });
    expect(mapSize(200, 900)).toEqual({ width: 320, height: 900 });
  });
});
