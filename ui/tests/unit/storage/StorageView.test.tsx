import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatBytes } from '../../../src/shared/format';
import type { DiskStats, Node, ScanResult, UserPlaces } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { StorageView } from '../../../src/storage/StorageView';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

const GB = 2 ** 30;
const MB = 2 ** 20;

const file = (path: string, size: number, category: number): Node => ({
  name: path.split('/').pop()!,
  path,
  size,
  is_dir: false,
  file_count: 1,
  category,
});
const dir = (path: string, children: Node[] | undefined, extra = 0, category = 7): Node => ({
  name: path.split('/').pop()!,
  path,
  size: (children ?? []).reduce((s, c) => s + c.size, 0) + extra,
  is_dir: true,
  file_count: (children ?? []).reduce((s, c) => s + c.file_count, 0) + (extra ? 10 : 0),
  category,
  ...(children ? { children } : {}),
});

/** A home folder whose `media` holds 3 GB of video plus 2 GB the scan pruned. */
function homeTree(root = '/home/ann'): Node {
  return dir(
    root,
    [
      dir(
        `${root}/media`,
        [file(`${root}/media/a.mkv`, 2 * GB, 0), file(`${root}/media/b.mkv`, 1 * GB, 0), dir(`${root}/media/raw`, undefined, 200 * MB, 0)],
        1848 * MB,
        0,
      ),
      file(`${root}/film.mp4`, 4 * GB, 0),
      dir(`${root}/docs`, [file(`${root}/docs/thesis.pdf`, 900 * MB, 3), file(`${root}/docs/clip.mov`, 300 * MB, 0)], 0, 3),
      dir(`${root}/deep`, undefined, 700 * MB, 4),
    ],
    50 * MB,
  );
}

function scanOf(tree: Node): ScanResult {
  const keys = ['video', 'audio', 'image', 'document', 'developer', 'archive', 'app', 'other'];
  return { tree, categories: keys.map((key, i) => ({ key, bytes: i === 0 ? 7 * GB : i === 3 ? GB : 0, count: 3 })), elapsed_ms: 5 };
}

let bridge: StandInBridge;
let diskChanged: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  bridge = installStandInBridge();
  diskChanged = vi.fn<() => void>();
});
afterEach(() => setPlatform('macos'));

// The home Trash where the native side finds it: here the data folder is ~/data.
const TRASH = '/home/ann/data/Trash';
// The other places where the native side finds them: the desktop's own folders.
const PLACES: UserPlaces = {
  desktop: '/home/ann/Desktop',
  documents: '/home/ann/Documents',
  downloads: '/home/ann/Downloads',
  videos: '/home/ann/Videos',
  pictures: '/home/ann/Pictures',
  caches: '/home/ann/.cache',
};

function renderView(home = '/home/ann', hidden = false, disk: DiskStats | null = { name: 'root', total: 100 * GB, used: 80 * GB, available: 20 * GB, trash: TRASH, places: PLACES }) {
  const props = {
    tab: 'storage' as const,
    onTab: vi.fn(),
    onSearch: vi.fn(),
    onAbout: vi.fn(),
    home,
    onDiskChanged: diskChanged,
    disk,
    hasFda: true,
  };
  const view = render(<StorageView hidden={hidden} {...props} />);
  return { ...view, rerender: (h: boolean) => view.rerender(<StorageView hidden={h} {...props} />) };
}

const scansSent = () => bridge.calls.filter((c) => c.cmd === 'scan_directory').map((c) => c.args.path);
const crumbs = () => Array.from(document.querySelectorAll('.crumb')).map((c) => c.textContent);
const sidebar = () => within(document.querySelector('aside.sidebar') as HTMLElement);
const stage = () => within(document.querySelector('main.stage') as HTMLElement);

async function scanHome(tree = homeTree()) {
  fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
  await act(async () => bridge.answer('scan_directory', scanOf(tree)));
}

function showList() {
  fireEvent.click(screen.getByRole('tab', { name: 'List' }));
}

/** A place of the sidebar, going to the places list first when a scan is shown. */
function place(label: RegExp) {
  const places = screen.queryByRole('button', { name: 'Places' });
  if (places) fireEvent.click(places);
  fireEvent.click(screen.getByRole('button', { name: label }));
}

const tick = (name: string) => fireEvent.click(screen.getByRole('checkbox', { name: `Select ${name}` }));
const row = (name: string) => screen.getByText(name, { selector: '.fname-text' }).closest('tr')!;
const dialog = () => bridge.pending('plugin:dialog|message')[0];
const deletes = () => bridge.calls.filter((c) => c.cmd === 'delete_to_trash').map((c) => c.args.paths);

describe('removal to the Trash', () => {
  it('moves the ticked entries of this folder, says what they free, then rescans the root', async () => {
    renderView();
    await scanHome();
    showList();
    tick('media');
    tick('docs');
    expect(screen.getByText(/selected ·/).textContent).toBe(`2 selected · ${formatBytes(5 * GB + 1200 * MB)}`);
    fireEvent.click(within(document.querySelector('.pick-bar')!).getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    expect(dialog().args).toMatchObject({
      message:
        'Move 2 items to the Trash?\n\nThis frees about 6.2 GB. Everything goes to the Trash, so it can be put back until you empty it.',
      title: 'Confirm delete',
      kind: 'warning',
      buttons: 'OkCancel',
    });
    await act(async () => dialog().answer('Ok'));
    // In the folder's order, not the order they were ticked in.
    expect(deletes()).toEqual([['/home/ann/media', '/home/ann/docs']]);
    await act(async () => bridge.answer('delete_to_trash', 6 * GB));
    expect(screen.getByRole('status').textContent).toContain('Freed 6.0 GB. Moved to the Trash.');
    expect(diskChanged).toHaveBeenCalledTimes(1);
    expect(scansSent()).toEqual(['/home/ann', '/home/ann']);
    await act(async () => bridge.answer('scan_directory', scanOf(homeTree())));
    // The result stays up through the rescan; the ticks are gone.
    expect(screen.getByRole('status').textContent).toContain('Freed 6.0 GB.');
    expect(screen.queryByText(/selected ·/)).toBeNull();
    expect((screen.getByRole('checkbox', { name: 'Select media' }) as HTMLInputElement).checked).toBe(false);
  });

  it('says where what it frees is only a lower bound: a folder that could not be read, and the answer', async () => {
    const tree = homeTree();
    const media = tree.children!.find((n) => n.name === 'media')!;
    media.children = [...media.children!, { ...dir('/home/ann/media/locked', undefined, 0, 0), unreadable: true }];
    renderView();
    await scanHome(tree);
    showList();
    tick('media');
    fireEvent.click(within(document.querySelector('.pick-bar')!).getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    expect(dialog().args.message).toMatch(
      /^Move 1 item to the Trash\?\n\nThis frees at least 5\.0 GB; 1 folder inside could not be read\. /,
    );
    await act(async () => dialog().answer('Ok'));
    await act(async () => bridge.answer('delete_to_trash', { bytes: 3 * GB, unreadable: 1 }));
    expect(screen.getByRole('status').textContent).toContain(
      'Freed at least 3.0 GB; 1 folder inside could not be read. Moved to the Trash.',
    );
  });

  it('acts only on the ticks of the shown folder; ticks made in its parent stay out', async () => {
    renderView();
    await scanHome();
    showList();
    tick('film.mp4');
    fireEvent.doubleClick(row('media'));
    expect(crumbs()).toEqual(['ann', 'media']);
    tick('b.mkv');
    expect(screen.getByText(/selected ·/).textContent).toBe('1 selected · 1.0 GB');
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    expect(dialog().args.message).toMatch(/^Move 1 item to the Trash\?\n\nThis frees about 1\.0 GB\./);
    await act(async () => dialog().answer('Ok'));
    expect(deletes()).toEqual([['/home/ann/media/b.mkv']]);
  });

  it('leaves ticks the filter hides, and names the real size of a folder that moves', async () => {
    renderView();
    await scanHome();
    showList();
    tick('media');
    tick('docs');
    fireEvent.click(screen.getByRole('button', { name: 'Document' }));
    expect(screen.getByText('Document Only')).toBeTruthy();
    // media holds no documents and is hidden; its tick stays but is not moved.
    expect(screen.queryByText('media', { selector: '.fname-text' })).toBeNull();
    expect(within(row('docs')).getByText('900 MB')).toBeTruthy();
    expect(screen.getByText(/selected ·/).textContent).toBe('1 selected · 1.2 GB');
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    // The whole docs folder moves: its real 1.2 GB, not the 900 MB of documents the filter shows.
    expect(dialog().args.message).toMatch(/^Move 1 item to the Trash\?\n\nThis frees about 1\.2 GB\./);
    await act(async () => dialog().answer('Ok'));
    expect(deletes()).toEqual([['/home/ann/docs']]);
  });

  it('confirms a single folder with its unfiltered size', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.click(screen.getByRole('button', { name: 'Video' }));
    // The filtered copy of media is 3.2 GB of video; the folder itself holds 5 GB.
    expect(within(row('media')).getByText('3.2 GB')).toBeTruthy();
    fireEvent.click(row('media'));
    expect(document.querySelector('.sel-meta')!.textContent).toBe('5.0 GB · 22 files');
    fireEvent.click(sidebar().getByRole('button', { name: 'Delete' }));
    await act(async () => {});
    expect(dialog().args.message).toBe('Move "media" (5.0 GB) to the Trash?');
  });

  it.each([
    ['cancelled', (c: { answer(v: unknown): void }) => c.answer('Cancel'), null],
    ['a rejected dialog', (c: { fail(e: string): void }) => c.fail('Command plugin:dialog|message not allowed by ACL'), 'Command plugin:dialog|message not allowed by ACL'],
  ])('sends nothing when the confirmation is %s', async (_, settle, banner) => {
    renderView();
    await scanHome();
    showList();
    tick('film.mp4');
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    await act(async () => settle(dialog()));
    fireEvent.click(row('docs'));
    fireEvent.click(sidebar().getByRole('button', { name: 'Delete' }));
    await act(async () => {});
    await act(async () => settle(dialog()));
    expect(deletes()).toEqual([]);
    expect(scansSent()).toEqual(['/home/ann']);
    if (banner) expect(screen.getByRole('alert').textContent).toContain(banner);
    else expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText(/selected ·/)).toBeTruthy();
  });

  it('shows a failed move in an error banner, keeps the ticks and does not rescan', async () => {
    renderView();
    await scanHome();
    showList();
    tick('film.mp4');
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    await act(async () => dialog().answer('Ok'));
    await act(async () => bridge.fail('delete_to_trash', 'Failed to trash /home/ann/film.mp4: permission denied'));
    expect(screen.getByRole('alert').textContent).toContain('Failed to trash /home/ann/film.mp4: permission denied');
    expect(diskChanged).not.toHaveBeenCalled();
    expect(scansSent()).toEqual(['/home/ann']);
    expect(screen.getByText(/selected ·/).textContent).toBe('1 selected · 4.0 GB');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('clears the ticks when a new scan replaces the root', async () => {
    renderView();
    await scanHome();
    showList();
    tick('film.mp4');
    await scanHome(homeTree());
    expect((screen.getByRole('checkbox', { name: 'Select film.mp4' }) as HTMLInputElement).checked).toBe(false);
    expect(screen.queryByText(/selected ·/)).toBeNull();
  });
});

describe('scans that overlap', () => {
  it('keeps the newest root scan whatever order the answers come in', async () => {
    setPlatform('linux');
    renderView('/home/ann/');
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    fireEvent.click(screen.getByRole('button', { name: /Downloads/ }));
    expect(scansSent()).toEqual(['/home/ann/', '/home/ann/Downloads']);
    const [first, second] = bridge.pending('scan_directory');
    await act(async () => second.answer(scanOf(dir('/home/ann/Downloads', [file('/home/ann/Downloads/x.iso', GB, 5)]))));
    expect(crumbs()).toEqual(['Downloads']);
    expect(stage().queryByText('Scanning…')).toBeNull();
    await act(async () => first.answer(scanOf(homeTree())));
    expect(crumbs()).toEqual(['Downloads']);
    // An older failure is void too.
    place(/^Documents/);
    place(/^Home folder/);
    const [older, newer] = bridge.pending('scan_directory');
    await act(async () => newer.answer(scanOf(homeTree())));
    await act(async () => older.fail('Path does not exist: /home/ann/Documents'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(crumbs()).toEqual(['ann']);
  });

  it('drops a zoom answer once the stack it started from has changed', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.doubleClick(row('media'));
    fireEvent.doubleClick(row('raw'));
    expect(scansSent()).toEqual(['/home/ann', '/home/ann/media/raw']);
    expect(stage().getByText('Scanning…')).toBeTruthy();
    // Back up a level while the zoom's scan runs: its answer belongs to a stack that is gone.
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(crumbs()).toEqual(['ann']);
    expect(stage().queryByText('Scanning…')).toBeNull();
    await act(async () => bridge.answer('scan_directory', scanOf(dir('/home/ann/media/raw', [file('/home/ann/media/raw/x', MB, 0)]))));
    expect(crumbs()).toEqual(['ann']);

    // A root scan started during a zoom wins over it too.
    fireEvent.doubleClick(row('deep'));
    place(/^Downloads/);
    const [zoom, root] = bridge.pending('scan_directory');
    await act(async () => zoom.answer(scanOf(dir('/home/ann/deep', [file('/home/ann/deep/x', MB, 4)]))));
    expect(crumbs()).toEqual(['ann']);
    expect(stage().getByText('Scanning…')).toBeTruthy();
    await act(async () => root.answer(scanOf(dir('/home/ann/Downloads', [file('/home/ann/Downloads/x.iso', GB, 5)]))));
    expect(crumbs()).toEqual(['Downloads']);
  });

  it('keeps the earlier tree, level and filter when a later scan fails', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.doubleClick(row('media'));
    fireEvent.click(screen.getByRole('button', { name: 'Video' }));
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () => bridge.fail('scan_directory', 'Path does not exist: /home/ann'));
    expect(screen.getByRole('alert').textContent).toContain('Path does not exist: /home/ann');
    expect(crumbs()).toEqual(['ann', 'media']);
    expect(screen.getByText('Video Only')).toBeTruthy();
  });
});

describe('zooming', () => {
  it('opens a folder that arrived with children without asking again, and goes back with Escape', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.doubleClick(row('media'));
    expect(scansSent()).toEqual(['/home/ann']);
    expect(crumbs()).toEqual(['ann', 'media']);
    expect(screen.getByText('a.mkv')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(crumbs()).toEqual(['ann']);
  });

  it('scans a folder that arrived without children, showing the scanning placeholder until it answers', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.doubleClick(row('deep'));
    expect(scansSent()).toEqual(['/home/ann', '/home/ann/deep']);
    expect(stage().getByText('Scanning…')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Scan Home' })).toHaveProperty('disabled', true);
    await act(async () => bridge.answer('scan_directory', scanOf(dir('/home/ann/deep', [file('/home/ann/deep/target', 600 * MB, 4)]))));
    expect(crumbs()).toEqual(['ann', 'deep']);
    expect(screen.getByText('target')).toBeTruthy();
    // The sidebar's totals stay those of the root's scan.
    expect(sidebar().getAllByText(formatBytes(GB)).length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('button', { name: 'ann' }));
    expect(crumbs()).toEqual(['ann']);
  });

  it('explains a folder whose entries the scan all pruned, in the map as in the list', async () => {
    renderView();
    await scanHome();
    showList();
    fireEvent.doubleClick(row('deep'));
    // Thirty small files: every entry below the scan's floor, so the folder comes back bare.
    await act(async () => bridge.answer('scan_directory', scanOf(dir('/home/ann/deep', undefined, 700 * MB, 4))));
    expect(crumbs()).toEqual(['ann', 'deep']);
    const said = () => [stage().getByText('Nothing to list here'), stage().getByText('This folder has no entries big enough to have been kept from the scan.')];
    expect(said()).toHaveLength(2);
    fireEvent.click(screen.getByRole('tab', { name: 'Treemap' }));
    expect(said()).toHaveLength(2);
    expect(document.querySelector('.treemap')).toBeNull();
  });

  it('neither selects nor zooms on a double click of a tick box or a reveal button', async () => {
    renderView();
    await scanHome();
    showList();
    const media = row('media');
    const tickBox = within(media).getByRole('checkbox');
    fireEvent.click(tickBox.closest('label')!);
    fireEvent.doubleClick(tickBox.closest('label')!);
    const reveal = within(media).getByRole('button', { name: 'Reveal media in Finder' });
    fireEvent.click(reveal);
    fireEvent.doubleClick(reveal);
    expect(crumbs()).toEqual(['ann']);
    expect(sidebar().getByText('Click a tile to select it.')).toBeTruthy();
    expect(media.className).not.toContain('on');
    expect(bridge.calls.filter((c) => c.cmd === 'reveal_in_finder').map((c) => c.args)).toEqual([
      { path: '/home/ann/media' },
    ]);
  });
});

describe('the tile menu', () => {
  it('opens on a right-click, takes the keyboard, closes on Escape without going up and gives focus back', async () => {
    renderView();
    await scanHome();
    fireEvent.doubleClick(document.querySelector('[data-tile] .cell-body')!.closest('[data-tile]')!);
    const before = crumbs();
    const opener = screen.getByRole('button', { name: 'Scan Home' });
    opener.focus();
    const tile = Array.from(document.querySelectorAll('[data-tile]')).find((g) => g.classList.contains('leaf'))!;
    fireEvent.contextMenu(tile, { clientX: 50, clientY: 60 });
    const menu = screen.getByRole('menu');
    const items = within(menu).getAllByRole('menuitem');
    expect(items.map((i) => i.textContent)).toContain('Reveal in Finder');
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0], { key: 'ArrowDown' });
    expect(document.activeElement).toBe(items[1]);
    fireEvent.keyDown(items[1], { key: 'ArrowUp' });
    fireEvent.keyDown(items[0], { key: 'ArrowUp' });
    expect(document.activeElement).toBe(items[items.length - 1]);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(crumbs()).toEqual(before);
    expect(document.activeElement).toBe(opener);
  });

  it('closes on a press outside and runs the chosen item after closing', async () => {
    renderView();
    await scanHome();
    const leaf = () => Array.from(document.querySelectorAll('[data-tile]')).find((g) => g.classList.contains('leaf'))!;
    fireEvent.contextMenu(leaf(), { clientX: 10, clientY: 10 });
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(leaf(), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByRole('menuitem', { name: /Move to Trash/ }));
    expect(screen.queryByRole('menu')).toBeNull();
    await act(async () => {});
    expect(dialog().args.message).toMatch(/^Move ".*" \(.*\) to the Trash\?$/);
  });
});

describe('the tile menu and the level it was opened on', () => {
  const tiles = (kind: 'leaf' | 'container') =>
    Array.from(document.querySelectorAll('[data-tile]')).filter((g) => g.classList.contains(kind));
  const openMenuOn = (tile: Element) => {
    fireEvent.contextMenu(tile, { clientX: 40, clientY: 40 });
    expect(screen.getByRole('menu')).toBeTruthy();
  };
  const openMedia = () => fireEvent.doubleClick(tiles('container').find((g) => g.textContent?.startsWith('media'))!);

  it('closes when Backspace goes up a level', async () => {
    renderView();
    await scanHome();
    openMedia();
    expect(crumbs()).toEqual(['ann', 'media']);
    openMenuOn(tiles('leaf')[0]);
    fireEvent.keyDown(document.activeElement!, { key: 'Backspace' });
    expect(crumbs()).toEqual(['ann']);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on a breadcrumb jump, a zoom and a new scan', async () => {
    renderView();
    await scanHome();
    openMedia();
    openMenuOn(tiles('leaf')[0]);
    // Presses that reach the page without a mouse press first (keyboard, assistive tools).
    fireEvent.click(screen.getByRole('button', { name: 'ann' }));
    expect(crumbs()).toEqual(['ann']);
    expect(screen.queryByRole('menu')).toBeNull();

    openMenuOn(tiles('leaf')[0]);
    openMedia();
    expect(crumbs()).toEqual(['ann', 'media']);
    expect(screen.queryByRole('menu')).toBeNull();

    openMenuOn(tiles('leaf')[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () => bridge.answer('scan_directory', scanOf(homeTree())));
    expect(crumbs()).toEqual(['ann']);
    expect(screen.queryByRole('menu')).toBeNull();
  });
  it('offers nothing of the Trash place for removal: no tick, and the reason where Delete was', async () => {
    setPlatform('linux');
    renderView();
    place(/^Trash/);
    const trash = TRASH;
    expect(scansSent()).toEqual([trash]);
    // Every node of the answer carries the native side's mark.
    const marked = (n: Node): Node => ({ ...n, in_trash: true, ...(n.children ? { children: n.children.map(marked) } : {}) });
    const tree = marked(dir(trash, [dir(`${trash}/files`, [file(`${trash}/files/old.iso`, 2 * GB, 5)]), dir(`${trash}/info`, undefined, 4096)]));
    await act(async () => bridge.answer('scan_directory', scanOf(tree)));
    showList();
    for (const name of ['files', 'info']) {
      const box = screen.getByRole('checkbox', { name: `Select ${name}` }) as HTMLInputElement;
      expect(box.disabled).toBe(true);
      expect(box.title).toBe('It is already in the Trash.');
    }
    expect((screen.getByRole('checkbox', { name: 'Select every row' }) as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(row('files'));
    const remove = sidebar().getByRole('button', { name: /Delete/ }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    expect(remove.title).toBe('It is already in the Trash.');
    fireEvent.click(remove);
    await act(async () => {});
    expect(bridge.calls.map((c) => c.cmd)).not.toContain('plugin:dialog|message');
    expect(deletes()).toEqual([]);
  });
});

describe('places and platform texts', () => {
  it('leads every place where the native side found it, in the desktop\'s language, and names the whole disk', async () => {
    setPlatform('linux');
    const localised: UserPlaces = {
      desktop: '/home/ann/Schreibtisch',
      documents: '/home/ann/Dokumente',
      downloads: '/home/ann/Downloads',
      videos: '/srv/Filme',
      pictures: '/home/ann/Bilder',
      caches: '/var/cache/ann',
    };
    renderView('/home/ann/', false, { name: 'root', total: GB, used: 0, available: GB, trash: TRASH, places: localised });
    fireEvent.click(screen.getByRole('button', { name: 'Scan Whole Disk' }));
    for (const label of ['Downloads', 'Desktop', 'Documents', 'Videos', 'Pictures', 'Caches', 'Trash']) {
      fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${label}`) }));
    }
    expect(scansSent()).toEqual([
      '/',
      '/home/ann/Downloads',
      '/home/ann/Schreibtisch',
      '/home/ann/Dokumente',
      '/srv/Filme',
      '/home/ann/Bilder',
      '/var/cache/ann',
      TRASH,
    ]);
  });

  it('leads a place only where the native side says it is, never to a guess of the page', () => {
    setPlatform('linux');
    renderView('/home/ann', false, null);
    expect(screen.getByRole('button', { name: /^Home folder/ })).toHaveProperty('disabled', false);
    for (const label of ['Downloads', 'Desktop', 'Documents', 'Videos', 'Pictures', 'Caches', 'Trash']) {
      expect(screen.getByRole('button', { name: new RegExp(`^${label}`) })).toHaveProperty('disabled', true);
    }
    cleanup();
    // A folder the desktop has turned off, and a Trash with no place.
    renderView('/home/ann', false, { name: 'root', total: GB, used: 0, available: GB, trash: '', places: { ...PLACES, videos: '' } });
    expect(screen.getByRole('button', { name: /^Trash/ })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: /^Videos/ })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: /^Downloads/ })).toHaveProperty('disabled', false);
  });

  it.each([
    ['macos', 'Double-click to zoom in · right-click or two-finger tap for actions · Esc to go back'],
    ['linux', 'Double-click to zoom in · right-click for actions · Esc to go back'],
  ])('names the way to a tile menu in the words of %s', (platform, hint) => {
    setPlatform(platform);
    renderView();
    expect(screen.getByText(/^Double-click to zoom in/).textContent).toBe(hint);
  });

  it('disables Scan Home and the places without a home folder, and the scan buttons while scanning', () => {
    renderView('');
    expect(screen.getByRole('button', { name: 'Scan Home' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: /^Downloads/ })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Choose Folder' })).toHaveProperty('disabled', false);
    fireEvent.click(screen.getByRole('button', { name: 'Scan Full Mac' }));
    expect(screen.getByRole('button', { name: 'Scan Full Mac' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Choose Folder' })).toHaveProperty('disabled', true);
  });
});

describe('folders that could not be read', () => {
  const locked = (path: string): Node => ({ ...dir(path, undefined), unreadable: true });
  /** A home with two unreadable folders: one at its top, one inside a readable folder. */
  function lockedHome(): ScanResult {
    const tree = homeTree();
    tree.children!.push(locked('/home/ann/Locked'));
    tree.children![0].children!.push(locked('/home/ann/media/SubLocked'));
    return { ...scanOf(tree), unreadable: { count: 2, paths: ['/home/ann/Locked', '/home/ann/media/SubLocked'] } };
  }
  const banner = () => document.querySelector('.banner.unreadable') as HTMLElement | null;

  it('counts them where the access banner stands, names them on demand, and keeps the count through zooms', async () => {
    renderView();
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () => bridge.answer('scan_directory', lockedHome()));
    expect(banner()!.querySelector('summary')!.textContent).toBe(
      '2 folders could not be read, so what they hold is not counted.Show which',
    );
    // The paths are in the banner, one click away.
    const paths = Array.from(banner()!.querySelectorAll('.unreadable-paths li')).map((l) => l.textContent);
    expect(paths).toEqual(['/home/ann/Locked', '/home/ann/media/SubLocked']);
    fireEvent.click(within(banner()!).getByText('Show which'));
    expect(banner()!.querySelector('details')!.open).toBe(true);
    // The count is the root scan's; opening a folder keeps it.
    showList();
    fireEvent.doubleClick(row('media'));
    expect(banner()).not.toBeNull();
    // A later scan with nothing unreadable takes it away.
    await scanHome();
    expect(banner()).toBeNull();
  });

  it.each([
    [1, ['/home/ann/Locked'], '1 folder could not be read, so what it holds is not counted.Show it', []],
    [12, ['/a', '/b'], '12 folders could not be read, so what they hold is not counted.Show which', ['/a', '/b', 'and 10 more']],
    [3, [], '3 folders could not be read, so what they hold is not counted.', []],
  ])('says %i folder(s) with the named ones and how many more', async (count, named, summary, listed) => {
    renderView();
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () => bridge.answer('scan_directory', { ...scanOf(homeTree()), unreadable: { count, paths: named } }));
    expect(banner()!.querySelector('summary')!.textContent).toBe(summary);
    if (listed.length) expect(Array.from(banner()!.querySelectorAll('li')).map((l) => l.textContent)).toEqual(listed);
  });

  it('marks an unreadable folder in its list row and in the tooltip of the tile that holds it', async () => {
    renderView();
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () => bridge.answer('scan_directory', lockedHome()));
    showList();
    const lockedRow = row('Locked');
    expect(within(lockedRow).getByText('Could not be read')).toBeTruthy();
    expect(within(lockedRow).getByText('Locked').getAttribute('title')).toBe('/home/ann/Locked\nCould not be read');
    expect(within(row('media')).queryByText('Could not be read')).toBeNull();
    // In the map it has no area; the folder holding it says so.
    fireEvent.click(screen.getByRole('tab', { name: 'Treemap' }));
    const tile = Array.from(document.querySelectorAll('g.cell.container')).find((g) => g.textContent?.includes('media'));
    fireEvent.mouseMove(tile!, { clientX: 10, clientY: 10 });
    expect(screen.getByRole('tooltip').textContent).toContain('1 folder inside could not be read');
  });

  it('says a chosen folder could not be read instead of having nothing to list, in both displays', async () => {
    renderView();
    fireEvent.click(screen.getByRole('button', { name: 'Scan Home' }));
    await act(async () =>
      bridge.answer('scan_directory', { ...scanOf(locked('/home/ann')), unreadable: { count: 1, paths: ['/home/ann'] } }),
    );
    const said = () => stage().queryByText('This folder could not be read (permission denied).');
    expect(said()).not.toBeNull();
    expect(stage().queryByText('Nothing to list here')).toBeNull();
    showList();
    expect(said()).not.toBeNull();
    // The stage says it already: no banner counting the root itself.
    expect(banner()).toBeNull();
  });
});
