import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as palette from '../../../src/shared/palette';
import type { CategoryStat, Node } from '../../../src/shared/types';
import { FileList, sortRows } from '../../../src/storage/FileList';
import { filterTree, pickEntries } from '../../../src/storage/model';
import { usageColor } from '../../../src/shared/DiskGauge';
import { RingChart } from '../../../src/shared/RingChart';
import { ViewFrame } from '../../../src/shared/ViewFrame';
import { categoryShare } from '../../../src/storage/CategoryList';
import { SelectionFooter } from '../../../src/storage/SelectionFooter';
import { StorageSidebar } from '../../../src/storage/StorageSidebar';
import { Treemap } from '../../../src/storage/Treemap';
import { TileMenu } from '../../../src/storage/TileMenu';
import { setPlatform } from '../../../src/shared/wording';
import { homeScan } from '../../support/storageFixture';

vi.mock('../../../src/shared/palette', async (original) => {
  const real = await original<typeof palette>();
  return { ...real, leafColor: vi.fn(real.leafColor) };
});

const entry = (name: string, size: number, fileCount: number, isDir: boolean, category = 7): Node => ({
  name,
  path: `/f/${name}`,
  size,
  is_dir: isDir,
  file_count: fileCount,
  category,
});

describe('the list', () => {
  const rows = [
    entry('beta', 500, 1, false),
    entry('Alpha', 300, 40, true),
    entry('gamma', 500, 1, true),
    entry('delta', 100, 7, true),
  ];

  it.each([
    ['size, largest first, ties in scan order', 'size', false, ['beta', 'gamma', 'Alpha', 'delta']],
    ['size ascending keeps the tie order too', 'size', true, ['delta', 'Alpha', 'beta', 'gamma']],
    ['name in locale order', 'name', true, ['Alpha', 'beta', 'delta', 'gamma']],
    ['name descending', 'name', false, ['gamma', 'delta', 'beta', 'Alpha']],
    ['files, a file counting one like a folder of one', 'files', false, ['Alpha', 'delta', 'beta', 'gamma']],
  ] as const)('sorts by %s', (_, column, ascending, want) => {
    expect(sortRows(rows, column, ascending).map((r) => r.name)).toEqual(want);
  });

  it('switches columns with their own first direction and shows the arrow', () => {
    const folder: Node = { ...entry('f', 2000, 49, true), path: '/f', children: rows };
    render(
      <FileList folder={folder} tickedPaths={new Set()} selectedPath={null} onTick={vi.fn()} onTickAll={vi.fn()} onZoom={vi.fn()} onSelect={vi.fn()} onReveal={vi.fn()} />,
    );
    const names = () => Array.from(document.querySelectorAll('.fname-text')).map((e) => e.textContent);
    expect(screen.getByRole('button', { name: 'Size▼' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Name' }));
    expect(names()).toEqual(['Alpha', 'beta', 'delta', 'gamma']);
    fireEvent.click(screen.getByRole('button', { name: 'Name▲' }));
    expect(names()).toEqual(['gamma', 'delta', 'beta', 'Alpha']);
    fireEvent.click(screen.getByRole('button', { name: 'Files' }));
    expect(names()[0]).toBe('Alpha');
    // Shares are of the folder's size, which counts what the scan dropped.
    expect(within(screen.getByText('beta').closest('tr')!).getByText('25.0%')).toBeTruthy();
  });

  it('ticks every shown row from the heading and shares add up under a filter', () => {
    const tree = homeScan('/home').tree;
    const shown = filterTree(tree, new Set([0]))!;
    const onTickAll = vi.fn();
    const { rerender } = render(
      <FileList folder={shown} tickedPaths={new Set()} selectedPath={null} onTick={vi.fn()} onTickAll={onTickAll} onZoom={vi.fn()} onSelect={vi.fn()} onReveal={vi.fn()} />,
    );
    const shares = Array.from(document.querySelectorAll('.share-text')).map((e) => parseFloat(e.textContent!));
    expect(shares.reduce((a, b) => a + b, 0)).toBeCloseTo(100, 0);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Select every row' }));
    const paths = shown.children!.map((c) => c.path);
    expect(onTickAll).toHaveBeenCalledWith(expect.arrayContaining(paths), true);
    expect(onTickAll.mock.calls[0][0]).toHaveLength(paths.length);
    rerender(
      <FileList folder={shown} tickedPaths={new Set([...paths, '/elsewhere'])} selectedPath={null} onTick={vi.fn()} onTickAll={onTickAll} onZoom={vi.fn()} onSelect={vi.fn()} onReveal={vi.fn()} />,
    );
    expect((screen.getByRole('checkbox', { name: 'Select every row' }) as HTMLInputElement).checked).toBe(true);
  });

  it('shows a placeholder for a folder without entries', () => {
    render(
      <FileList folder={entry('empty', 9, 0, true)} tickedPaths={new Set()} selectedPath={null} onTick={vi.fn()} onTickAll={vi.fn()} onZoom={vi.fn()} onSelect={vi.fn()} onReveal={vi.fn()} />,
    );
    expect(screen.getByText('Nothing to list here')).toBeTruthy();
    expect(screen.queryByRole('checkbox')).toBeNull();
  });
});

describe('the treemap', () => {
  it('moves only the tooltip on pointer moves, never redrawing the tiles', async () => {
    const leafColor = vi.mocked(palette.leafColor);
    const onZoom = vi.fn();
    const onSelect = vi.fn();
    const tree = homeScan('/home').tree;
    render(<Treemap folder={tree} selectedPath={null} onZoom={onZoom} onSelect={onSelect} onMenu={vi.fn()} />);
    const leaves = Array.from(document.querySelectorAll('.cell.leaf'));
    expect(leaves.length).toBeGreaterThan(3);
    expect(leafColor).toHaveBeenCalled();
    leafColor.mockClear();
    for (const [i, leaf] of leaves.entries()) {
      await act(async () => fireEvent.mouseMove(leaf.firstElementChild!, { clientX: 10 + i, clientY: 20 }));
    }
    const last = tree.children!.flatMap(function all(n: Node): Node[] {
      return [n, ...(n.children ?? []).flatMap(all)];
    });
    const lastName = screen.getByRole('tooltip').querySelector('.tooltip-name')!.textContent;
    expect(last.some((n) => n.name === lastName)).toBe(true);
    expect(leafColor).not.toHaveBeenCalled();
    fireEvent.mouseLeave(document.querySelector('.treemap-wrap')!);
    expect(screen.queryByRole('tooltip')).toBeNull();

    // A double click zooms only into folders.
    const file = leaves.find((g) => !g.classList.contains('leaf-dir'))!;
    fireEvent.doubleClick(file.firstElementChild!);
    expect(onZoom).not.toHaveBeenCalled();
    fireEvent.doubleClick(document.querySelector('.cell.container')!.firstElementChild!);
    expect(onZoom).toHaveBeenCalledTimes(1);
  });

  it('after a zoom shows the tile now under the pointer, or nothing, never the folder opened', async () => {
    const tree = homeScan().tree;
    const opened = tree.children!.find((n) => n.children?.length)!;
    const view = render(<Treemap folder={tree} selectedPath={null} onZoom={vi.fn()} onSelect={vi.fn()} onMenu={vi.fn()} />);
    const folderTile = [...document.querySelectorAll('.cell.container')].find((g) => g.querySelector('.cell-title')?.textContent?.startsWith(opened.name.slice(0, 3)))!;
    await act(async () => fireEvent.mouseMove(folderTile.firstElementChild!, { clientX: 40, clientY: 30 }));
    expect(screen.getByRole('tooltip').querySelector('.tooltip-name')!.textContent).toBe(opened.name);

    // The zoom draws the opened folder's entries; the pointer has not moved.
    const under = vi.fn<(x: number, y: number) => Element | null>(() => document.querySelector('.cell[data-tile="0"] rect'));
    Object.defineProperty(document, 'elementFromPoint', { configurable: true, value: under });
    try {
      await act(async () => view.rerender(<Treemap folder={opened} selectedPath={null} onZoom={vi.fn()} onSelect={vi.fn()} onMenu={vi.fn()} />));
      expect(under).toHaveBeenCalledWith(40, 30);
      const first = [...opened.children!].sort((a, b) => b.size - a.size)[0];
      expect(screen.getByRole('tooltip').querySelector('.tooltip-name')!.textContent).toBe(first.name);

      // Nothing of the map under the pointer: no card.
      under.mockReturnValue(null);
      await act(async () => view.rerender(<Treemap folder={tree} selectedPath={null} onZoom={vi.fn()} onSelect={vi.fn()} onMenu={vi.fn()} />));
      expect(screen.queryByRole('tooltip')).toBeNull();
    } finally {
      delete (document as { elementFromPoint?: unknown }).elementFromPoint;
    }
  });
});

describe('the sidebar', () => {
  const stats = (bytes: number[]): CategoryStat[] =>
    palette.categoryKeys.map((key, i) => ({ key, bytes: bytes[i] ?? 0, count: bytes[i] ? 1 : 0 }));

  it.each([
    [0.4, 100, '<1%'],
    [0.5, 100, '1%'],
    [0, 100, ''],
    [33.4, 100, '33%'],
  ])('writes a share of %s of %s as "%s"', (bytes, sum, want) => {
    expect(categoryShare(bytes, sum)).toBe(want);
  });

  it.each([
    [0.5, 'var(--accent)'],
    [0.75, 'var(--orange)'],
    [0.8, 'var(--orange)'],
    [0.9, 'var(--red)'],
  ])('colours a disk %s full with %s', (fraction, want) => {
    expect(usageColor(fraction)).toBe(want);
  });

  it('draws one ring per non-empty category, at most five, and none for an all-zero scan', () => {
    const { rerender } = render(<RingChart totals={stats([5, 0, 0, 9])} active={new Set()} onToggle={vi.fn()} />);
    const radii = () => Array.from(document.querySelectorAll('.ring-arc')).map((c) => c.getAttribute('r'));
    expect(radii()).toEqual(['68.5', '58.5']);
    expect(document.querySelector('.ring-arc title')!.textContent).toBe('Document: 9 B (64.3%)');
    rerender(<RingChart totals={stats([1, 2, 3, 4, 5, 6, 7, 8])} active={new Set()} onToggle={vi.fn()} />);
    expect(radii()).toHaveLength(5);
    rerender(<RingChart totals={stats([])} active={new Set()} onToggle={vi.fn()} />);
    expect(screen.getByText('No scan yet.')).toBeTruthy();
  });

  it('titles an unnamed disk, mutes empty categories and shows the selection', () => {
    const tree = homeScan('/home').tree;
    // The sidebar as the storage view frames it: its body, and the selection in the footer.
    render(
      <ViewFrame
        hidden={false}
        tab="storage"
        onTab={vi.fn()}
        onSearch={vi.fn()}
        onAbout={vi.fn()}
        sidebar={
          <StorageSidebar
            home="/home/ann"
            disk={{ name: '', total: 100, used: 80, available: 20, trash: '', places: { desktop: '', documents: '', downloads: '', videos: '', pictures: '', caches: '' } }}
            current={tree}
            categoryTotals={stats([])}
            activeCategories={new Set()}
            scanning={false}
            onScanRoot={vi.fn()}
            onScanHome={vi.fn()}
            onChooseFolder={vi.fn()}
            onScanPath={vi.fn()}
            onToggleCategory={vi.fn()}
            onClearFilter={vi.fn()}
            onSearch={vi.fn()}
            onTab={vi.fn()}
          />
        }
        footer={<SelectionFooter selected={tree.children![0]} onReveal={vi.fn()} onRemove={vi.fn()} />}
      />,
    );
    expect(screen.getByText('Disk storage')).toBeTruthy();
    expect(screen.getByText('80%').getAttribute('style')).toContain('var(--orange)');
    expect(document.querySelectorAll('.cat-row.muted')).toHaveLength(8);
    expect(screen.getAllByText('0 B')).toHaveLength(8);
    expect(screen.getByText('No scan yet.')).toBeTruthy();
    expect(document.querySelector('.sel-name')!.textContent).toBe('Videos');
    expect(document.querySelector('.kv .mono')!.textContent).toBe('~');
  });
});

describe('an entry whose name is not valid text', () => {
  // The native side sends such a name with U+FFFD in place of its bad bytes: sent back, the path
  // would name nothing, or another item.
  const odd = { ...entry('col\uFFFDx', 900, 3, true), path: '/f/col\uFFFDx' };
  const plain = entry('plain', 400, 1, false);
  const reason = /not valid text, so it cannot be moved from here/;

  it('offers no tick in the list and is left out of ticking every row', () => {
    const onTickAll = vi.fn();
    render(
      <FileList
        folder={{ ...entry('f', 1300, 4, true), children: [odd, plain] }}
        tickedPaths={new Set()}
        selectedPath={null}
        onTick={vi.fn()}
        onTickAll={onTickAll}
        onZoom={vi.fn()}
        onSelect={vi.fn()}
        onReveal={vi.fn()}
      />,
    );
    const tick = screen.getByRole('checkbox', { name: `Select ${odd.name}` });
    expect((tick as HTMLInputElement).disabled).toBe(true);
    expect(tick.getAttribute('title')).toMatch(reason);
    // The input is hidden: the box drawn beside it is what the pointer meets, and its label says why.
    expect(tick.closest('td')!.querySelector('.related-check')!.closest('[title]')!.getAttribute('title')).toMatch(reason);
    expect((screen.getByRole('checkbox', { name: `Select ${plain.name}` }) as HTMLInputElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Select every row' }));
    expect(onTickAll).toHaveBeenCalledWith([plain.path], true);
  });

  it('has no way to the Trash in its tile menu or the selection, and says why', () => {
    const onTrash = vi.fn();
    const { unmount } = render(
      <TileMenu node={odd} x={10} y={10} onOpen={vi.fn()} onReveal={vi.fn()} onTrash={onTrash} onClose={vi.fn()} />,
    );
    const items = screen.getAllByRole('menuitem').map((m) => m.textContent);
    expect(items.some((t) => /Trash/.test(t ?? ''))).toBe(false);
    expect(screen.getByText(reason)).toBeTruthy();
    unmount();

    render(<SelectionFooter selected={odd} onReveal={vi.fn()} onRemove={vi.fn()} />);
    const remove = screen.getByRole('button', { name: /Delete/ });
    expect((remove as HTMLButtonElement).disabled).toBe(true);
    expect(remove.getAttribute('title')).toMatch(reason);
    // A disabled button takes no pointer: its holder, which does, says why.
    expect(remove.parentElement!.className).toBe('why-not');
    expect(remove.parentElement!.getAttribute('title')).toMatch(reason);
  });
});

describe('an entry inside a Trash', () => {
  // The native side marks what lies in a Trash, the home folder's wherever it is or a volume's:
  // its move would be refused, so the page never offers it, and reads nothing into the path.
  const home = '/home/ann';
  const trashed = [
    ['in the home Trash', `${home}/data/Trash/files/old.iso`],
    ["in a volume's own Trash", '/media/ann/usb/.Trash-1000/files/clip.mp4'],
    ["in a volume's shared Trash", '/media/ann/usb/.Trash/1000/files/clip.mp4'],
  ] as const;
  const plain = { ...entry('plain', 400, 1, false), path: `${home}/plain` };
  const marked = (path: string) => ({ ...entry(path.split('/').pop()!, 900, 1, false), path, in_trash: true });
  const reason = 'It is already in the Trash.';
  afterEach(() => setPlatform('macos'));

  it.each(trashed)('offers no tick in the list and is left out of ticking every row: %s', (_, path) => {
    setPlatform('linux');
    const item = marked(path);
    const onTickAll = vi.fn();
    render(
      <FileList
        folder={{ ...entry('f', 1300, 2, true), children: [item, plain] }}
        tickedPaths={new Set()}
        selectedPath={null}
        onTick={vi.fn()}
        onTickAll={onTickAll}
        onZoom={vi.fn()}
        onSelect={vi.fn()}
        onReveal={vi.fn()}
      />,
    );
    const tick = screen.getByRole('checkbox', { name: `Select ${item.name}` });
    expect((tick as HTMLInputElement).disabled).toBe(true);
    expect(tick.getAttribute('title')).toBe(reason);
    expect((screen.getByRole('checkbox', { name: `Select ${plain.name}` }) as HTMLInputElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Select every row' }));
    expect(onTickAll).toHaveBeenCalledWith([plain.path], true);
  });

  it.each(trashed)('shows the reason in place of the way to the Trash in its tile menu and the selection: %s', (_, path) => {
    setPlatform('linux');
    const item = marked(path);
    const { unmount } = render(
      <TileMenu node={item} x={10} y={10} onOpen={vi.fn()} onReveal={vi.fn()} onTrash={vi.fn()} onClose={vi.fn()} />,
    );
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Reveal in Files']);
    expect(screen.getByText(reason)).toBeTruthy();
    unmount();

    render(<SelectionFooter selected={item} onReveal={vi.fn()} onRemove={vi.fn()} />);
    const remove = screen.getByRole('button', { name: /Delete/ });
    expect((remove as HTMLButtonElement).disabled).toBe(true);
    expect(remove.getAttribute('title')).toBe(reason);
  });

  it('keeps the way to the Trash for what is not marked, whatever its path reads like', () => {
    setPlatform('linux');
    for (const node of [plain, { ...plain, path: `${home}/.local/share/Trash/files/plain` }]) {
      const { unmount } = render(
        <TileMenu node={node} x={10} y={10} onOpen={vi.fn()} onReveal={vi.fn()} onTrash={vi.fn()} onClose={vi.fn()} />,
      );
      expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Reveal in Files', 'Move to Trash']);
      unmount();
    }
  });

  it('leaves a marked entry out of what the pick bar moves, even when ticked', () => {
    const item = marked(`${home}/data/Trash/files/old.iso`);
    const folder = { ...entry('f', 1300, 2, true), children: [item, plain] };
    expect(pickEntries(folder, folder, new Set([item.path, plain.path]))).toEqual([plain]);
  });
});


