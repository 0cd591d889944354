// The first map costs several times a later one: the layout code, the tiles' components, their
// styles and the fonts of their labels are all cold then. Drawing a made-up folder once, out of
// sight while the window is idle after start, pays for that before the user's first scan.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Node } from '../shared/types';
import { INITIAL_MAP, layoutTreemap } from './layout';
import { Tiles } from './Treemap';

/** A folder of a few hundred entries: nested folders, files of every category, dots and digits in the names. */
export function madeUpFolder(): Node {
  let serial = 0;
  const make = (parent: string, depth: number): Node => {
    const n = serial++;
    const name = depth < 3 && n % 3 !== 2 ? `Folder ${n}` : `file-${n}.${['mkv', 'flac', 'png', 'pdf', 'ts', 'zip'][n % 6]}`;
    const path = `${parent}/${name}`;
    const is_dir = name.startsWith('Folder');
    const children = is_dir ? Array.from({ length: 6 }, () => make(path, depth + 1)) : undefined;
    const size = children ? children.reduce((s, c) => s + c.size, 0) : ((n * 7919) % 97 + 3) << 20;
    return { name, path, size, is_dir, file_count: children ? children.length : 1, category: n % 8, children };
  };
  return make('/warm-up', 0);
}

// Each function the map runs is compiled better the more often it has run: a single round leaves
// the first real map still running the least optimised code, so the warm-up draws a few times.
const ROUNDS = 4;

/** When the page is idle: draws the made-up map into a one-pixel box under the page and removes it, a few times over. */
export function warmUpMap(doc: Document = document, rounds = ROUNDS): void {
  const win = doc.defaultView ?? window;
  const whenIdle = win.requestIdleCallback ?? ((f: () => void) => win.setTimeout(f, 300));
  const folder = madeUpFolder();
  whenIdle(function round() {
    const box = doc.createElement('div');
    box.setAttribute('aria-hidden', 'true');
    // Painted, so the paint paths warm too, but beneath the sidebar that covers this corner.
    box.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;pointer-events:none;z-index:-1';
    doc.body.append(box);
    const root = createRoot(box);
    const tiles = layoutTreemap(folder, INITIAL_MAP.width, INITIAL_MAP.height);
    flushSync(() =>
      root.render(
        <svg width={INITIAL_MAP.width} height={INITIAL_MAP.height}>
          <Tiles tiles={tiles} selectedPath={null} />
        </svg>,
      ),
    );
    win.requestAnimationFrame(() =>
      win.requestAnimationFrame(() => {
        root.unmount();
        box.remove();
        if (--rounds > 0) whenIdle(round);
      }),
    );
  });
}
