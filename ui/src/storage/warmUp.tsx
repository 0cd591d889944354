// The first map costs far more than a later one: all of the view's path from a scan's answer to the
// painted map still runs cold then (the stage's change from spinner to map, the sidebar's totals
// and rings, the treemap's layout and tiles, the tile menu's first mount, their styles and the
// fonts of their labels). Going down that path with a made-up answer, in the view's own components
// and out of sight while the window is idle after start, pays for it before the user's first scan.
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { categoryKey } from '../shared/palette';
import { LiveInput } from '../shared/liveInput';
import type { CategoryStat, DiskStats, Node, ScanResult } from '../shared/types';
import { StorageView } from './StorageView';

const WARM_HOME = '/warm-up';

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
  return make(WARM_HOME, 0);
}

/** A scan's answer for the made-up folder, its category totals summed from its files. */
export function madeUpAnswer(): ScanResult {
  const tree = madeUpFolder();
  const totals = new Map<string, CategoryStat>();
  const add = (node: Node) => {
    if (node.children) return node.children.forEach(add);
    const key = categoryKey(node.category);
    const stat = totals.get(key) ?? { key, bytes: 0, count: 0 };
    stat.bytes += node.size;
    stat.count += 1;
    totals.set(key, stat);
  };
  add(tree);
  return { tree, categories: [...totals.values()].sort((a, b) => b.bytes - a.bytes), elapsed_ms: 0 };
}

const MADE_UP_DISK: DiskStats = {
  name: 'Warm-up',
  total: 500e9,
  used: 320e9,
  available: 180e9,
  trash: '',
  places: { desktop: '', documents: '', downloads: '', videos: '', pictures: '', caches: '' },
};
const nothing = () => {};

// Each function on the path is compiled better the more often it has run: a single round leaves
// the first real map still running the least optimised code, so the warm-up goes round a few times.
const ROUNDS = 4;
// A round that has not drawn its map by then gives up rather than keep its box in the page.
const MAX_FRAMES = 60;

/** Copies of the page's style sheets, for a shadow root: its own selectors see nothing outside it. */
function copiedStyles(doc: Document): CSSStyleSheet[] {
  const Sheet = doc.defaultView?.CSSStyleSheet;
  if (!Sheet || !('replaceSync' in Sheet.prototype)) return [];
  const copies: CSSStyleSheet[] = [];
  for (const sheet of doc.styleSheets) {
    const copy = new Sheet();
    copy.replaceSync([...sheet.cssRules].map((rule) => rule.cssText).join('\n'));
    copies.push(copy);
  }
  return copies;
}

/**
 * When the page is idle: draws the storage view into a box one pixel wide under the page, scans
 * its home with the made-up answer, opens the tile menu on the map, and removes it all, a few
 * times over. The box holds the view in a closed shadow root, so no selector of the page, its
 * tests or its automation ever finds the made-up view, and it is inert: it takes no focus. The
 * view is drawn as not live, so none of its listeners is on the window and it never moves focus:
 * a key or a press the user makes meanwhile goes to the real page alone.
 */
export function warmUpMap(doc: Document = document, rounds = ROUNDS): void {
  const win = doc.defaultView ?? window;
  const whenIdle = win.requestIdleCallback ?? ((f: () => void) => win.setTimeout(f, 300));
  const answer = madeUpAnswer();
  const scan = () => Promise.resolve(answer);
  let styles: CSSStyleSheet[] | undefined;

  whenIdle(function round() {
    const box = doc.createElement('div');
    box.setAttribute('aria-hidden', 'true');
    box.inert = true;
    // Painted, so the paint paths warm too, but beneath the sidebar that covers this corner. The
    // frame inside has the window's size, so the view lays out as it will for real.
    box.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;pointer-events:none;z-index:-1';
    const shadow = box.attachShadow({ mode: 'closed' });
    styles ??= copiedStyles(doc);
    if ('adoptedStyleSheets' in shadow) shadow.adoptedStyleSheets = styles;
    const frame = doc.createElement('div');
    frame.className = 'app';
    frame.style.cssText = `width:${win.innerWidth}px;height:${win.innerHeight}px`;
    shadow.append(frame);
    doc.body.append(box);
    const root = createRoot(frame);
    flushSync(() =>
      root.render(
        <LiveInput.Provider value={false}>
          <StorageView
            hidden={false}
            tab="storage"
            onTab={nothing}
            onSearch={nothing}
            onAbout={nothing}
            home={WARM_HOME}
            onDiskChanged={nothing}
            disk={MADE_UP_DISK}
            hasFda={true}
            scan={scan}
          />
        </LiveInput.Provider>,
      ),
    );
    // Dispatched, not click(): an inert button is not clicked by click(). Events made here are not
    // composed, so none leaves the shadow root for the page's own listeners.
    const scanHome = [...frame.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Scan Home');
    scanHome?.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

    const end = () => {
      root.unmount();
      box.remove();
      if (--rounds > 0) whenIdle(round);
    };
    let frames = 0;
    const untilMap = () => {
      const tile = frame.querySelector('.treemap .cell');
      if (!tile) {
        if (++frames < MAX_FRAMES) win.requestAnimationFrame(untilMap);
        else end();
        return;
      }
      const at = tile.getBoundingClientRect();
      const pointer = { bubbles: true, cancelable: true, clientX: at.left + 4, clientY: at.top + 4 };
      tile.dispatchEvent(new MouseEvent('mousemove', pointer));
      tile.dispatchEvent(new MouseEvent('contextmenu', pointer));
      win.requestAnimationFrame(() => win.requestAnimationFrame(end));
    };
    win.requestAnimationFrame(untilMap);
  });
}
