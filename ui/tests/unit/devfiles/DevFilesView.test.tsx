import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DevFilesView } from '../../../src/devfiles/DevFilesView';
import type { JunkGroup, JunkItem, JunkReport } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

const MB = 2 ** 20;
const HOME = '/home/ann';

const item = (path: string, size: number, refetch: boolean, file_count = 10): JunkItem => ({
  path,
  kind: '',
  size,
  file_count,
  note: '',
  refetch,
  identity: `2049:${path.length}:d`,
});
const group = (kind: string, note: string, refetch: boolean, items: JunkItem[]): JunkGroup => ({
  kind,
  note,
  refetch,
  total: items.reduce((s, i) => s + i.size, 0),
  items: items.map((i) => ({ ...i, kind, note, refetch })),
});
const report = (groups: JunkGroup[], elapsed_ms = 2300): JunkReport => ({
  groups,
  total: groups.reduce((s, g) => s + g.total, 0),
  elapsed_ms,
});

const NODE = group('node_modules', 'Installed npm packages. Restored by npm/yarn/pnpm install.', true, [
  item(`${HOME}/code/app/node_modules`, 300 * MB, true, 4000),
  item(`${HOME}/code/site/node_modules`, 100 * MB, true, 1000),
]);
const RUST = group('Rust build output', 'Cargo build artifacts. Rebuilt by cargo build.', false, [
  item(`${HOME}/code/tool/target`, 200 * MB, false, 50),
]);
const PIP = group('pip cache', "pip's download cache. Refilled on the next install.", true, [item(`${HOME}/.cache/pip`, 50 * MB, true)]);
const FULL = report([NODE, RUST, PIP]);

let bridge: StandInBridge;
let diskChanged: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  bridge = installStandInBridge();
  diskChanged = vi.fn<() => void>();
});
afterEach(() => setPlatform('macos'));

function renderView(hidden = false) {
  const props = { tab: 'dev' as const, onTab: vi.fn(), onSearch: vi.fn(), onAbout: vi.fn(), home: HOME, onDiskChanged: diskChanged };
  const view = render(<DevFilesView hidden={hidden} {...props} />);
  return { rerender: (h: boolean) => view.rerender(<DevFilesView hidden={h} {...props} />) };
}

const scans = () => bridge.calls.filter((c) => c.cmd === 'scan_developer_junk');
const sidebar = () => within(document.querySelector('aside.sidebar') as HTMLElement);
const stage = () => within(document.querySelector('main.stage') as HTMLElement);
const groupButton = (kind: string) => screen.getByText(kind, { selector: '.pick-row-name' }).closest('button')!;
const rowOf = (path: string) => screen.getByTitle(path).closest('label')!;
const tick = (path: string) => fireEvent.click(within(rowOf(path)).getByRole('checkbox'));
const dialog = () => bridge.pending('plugin:dialog|message')[0];
const footer = () => document.querySelector('.sidebar-footer .sel')!.textContent;
const cleanButton = () => screen.getByRole('button', { name: /Move to Trash|Cleaning…/ });

async function shown(answer: JunkReport = FULL) {
  renderView();
  await act(async () => bridge.answer('scan_developer_junk', answer));
}

describe('scanning', () => {
  it('scans the home once, when first shown, and shows the largest kind', async () => {
    const view = renderView(true);
    expect(scans()).toHaveLength(0);
    view.rerender(false);
    expect(scans().map((c) => c.args)).toEqual([{ root: '' }]);
    expect(sidebar().getByText('Looking for caches and build output…')).toBeTruthy();
    expect(stage().getByText('Scanning for developer files…')).toBeTruthy();
    expect(sidebar().getByRole('button', { name: 'Scanning…' })).toHaveProperty('disabled', true);

    await act(async () => bridge.answer('scan_developer_junk', FULL));
    expect(document.querySelector('.junk-total-value')!.textContent).toBe('650 MB');
    expect(document.querySelector('.junk-total-note')!.textContent).toBe('across 3 kinds of build output and cache');
    expect(Array.from(document.querySelectorAll('.pick-row-meta')).map((e) => e.textContent)).toEqual([
      '2 folders',
      '1 folder',
      '1 folder',
    ]);
    expect(groupButton('node_modules').className).toBe('pick-row on');
    expect(document.querySelector('.stage-title')!.textContent).toBe('node_modules');
    expect(document.querySelector('.stage-sub')!.textContent).toBe('scanned in 2.3s');
    const banner = document.querySelector('.junk-detail .banner')!;
    expect(banner.className).toBe('banner fda');
    expect(banner.textContent).toBe(
      'Installed npm packages. Restored by npm/yarn/pnpm install. Removing it means the next build has to download again, so it will be slower and will need a network connection.',
    );
    expect(Array.from(document.querySelectorAll('.stat')).map((e) => e.textContent)).toEqual([
      'Reclaimable400 MB',
      'Folders25,000 files',
      'Selected00 B',
    ]);
    const first = rowOf(`${HOME}/code/app/node_modules`);
    expect(first.querySelector('.related-kind')!.textContent).toBe('app/node_modules');
    expect(first.querySelector('.related-path')!.textContent).toBe('~/code/app/node_modules');

    view.rerender(true);
    view.rerender(false);
    expect(scans()).toHaveLength(1);
  });

  it('says so when there is nothing to clean', async () => {
    setPlatform('linux');
    await shown(report([]));
    expect(sidebar().getByText('Nothing to clean. Your computer is tidy.')).toBeTruthy();
    expect(stage().getByText('Nothing to clean')).toBeTruthy();
    expect(document.querySelector('.junk-total-note')!.textContent).toBe('across 0 kinds of build output and cache');
    expect(footer()).toBe('Nothing selected0 B to free');
    expect(document.querySelector('.stage-title')!.textContent).toBe('Developer files');
  });

  it('keeps the chosen kind across a rescan when it is still there, else takes the largest; ticks go', async () => {
    await shown(report([NODE, RUST], 4000));
    fireEvent.click(groupButton('Rust build output'));
    tick(`${HOME}/code/tool/target`);
    expect(document.querySelector('.pick-row.on .pick-row-meta')!.textContent).toBe('1 folder · 1 picked');
    expect(document.querySelector('.pick-row .pick-row-meta')!.textContent).toBe('2 folders');
    expect(document.querySelector('.junk-detail .banner')!.className).toBe('banner');

    fireEvent.click(sidebar().getByRole('button', { name: 'Rescan Developer Files' }));
    await act(async () => bridge.answer('scan_developer_junk', FULL));
    expect(document.querySelector('.stage-title')!.textContent).toBe('Rust build output');
    expect(footer()).toBe('Nothing selected0 B to free');

    fireEvent.click(sidebar().getByRole('button', { name: 'Rescan Developer Files' }));
    await act(async () => bridge.answer('scan_developer_junk', report([PIP])));
    expect(document.querySelector('.stage-title')!.textContent).toBe('pip cache');
    expect(document.querySelector('.junk-total-note')!.textContent).toBe('across 1 kind of build output and cache');
  });

  it('shows a failed scan and keeps the report and the ticks', async () => {
    await shown();
    tick(`${HOME}/code/app/node_modules`);
    fireEvent.click(sidebar().getByRole('button', { name: 'Rescan Developer Files' }));
    expect(document.querySelector('.stage-title')!.textContent).toBe('node_modules');
    await act(async () => bridge.fail('scan_developer_junk', 'Developer scan failed: cancelled'));
    expect(screen.getByRole('alert').textContent).toContain('Developer scan failed: cancelled');
    expect(footer()).toBe('1 selected300 MB to free');
  });
});

describe('ticking', () => {

  it('Select all covers the chosen kind, Deselect all leaves other kinds ticked', async () => {
    await shown();
    fireEvent.click(groupButton('pip cache'));
    tick(`${HOME}/.cache/pip`);
    fireEvent.click(groupButton('node_modules'));
    fireEvent.click(stage().getByRole('button', { name: 'Select all' }));
    expect(footer()).toBe('3 selected450 MB to free');
    fireEvent.click(stage().getByRole('button', { name: 'Deselect all' }));
    expect(footer()).toBe('1 selected50 MB to free');
    expect(stage().getByRole('button', { name: 'Select all' })).toBeTruthy();

    fireEvent.click(within(rowOf(`${HOME}/code/site/node_modules`)).getByRole('button', { name: 'Reveal in Finder' }));
    expect(bridge.pending('reveal_in_finder').map((c) => c.args)).toEqual([{ path: `${HOME}/code/site/node_modules` }]);
    expect(footer()).toBe('1 selected50 MB to free');
  });
});

describe('cleaning', () => {
  async function confirmClean(answer = 'Ok') {
    fireEvent.click(cleanButton());
    await act(async () => {});
    const message = dialog().args.message;
    expect(dialog().args).toMatchObject({ title: 'Clean developer files', kind: 'warning' });
    await act(async () => dialog().answer(answer));
    return message;
  }

  it('moves the ticked folders of every kind in report order, then refreshes and rescans with the outcome up', async () => {
    await shown();
    fireEvent.click(groupButton('pip cache'));
    tick(`${HOME}/.cache/pip`);
    fireEvent.click(groupButton('node_modules'));
    tick(`${HOME}/code/site/node_modules`);
    tick(`${HOME}/code/app/node_modules`);
    fireEvent.click(groupButton('Rust build output'));
    tick(`${HOME}/code/tool/target`);
    expect(footer()).toBe('4 selected650 MB to free');

    expect(await confirmClean()).toBe(
      'Move 4 folders to the Trash?\n\nThis frees about 650 MB. Everything here is rebuilt or re-downloaded by the tool that made it, and it all goes to the Trash, so nothing is gone until you empty it.' +
        '\n\n3 of them will need downloading again, so the next build will be slower and will need a network connection.',
    );
    const targets = [`${HOME}/code/app/node_modules`, `${HOME}/code/site/node_modules`, `${HOME}/code/tool/target`, `${HOME}/.cache/pip`];
    expect(bridge.pending('delete_to_trash').map((c) => c.args.paths)).toEqual([targets]);
    // Each beside the identity the report listed it with.
    expect(bridge.pending('delete_to_trash').map((c) => c.args.identities)).toEqual([targets.map((p) => `2049:${p.length}:d`)]);
    expect(cleanButton().textContent).toBe('Cleaning…');
    expect(document.querySelector('main.stage')!.className).toBe('stage busy');

    await act(async () => bridge.answer('delete_to_trash', 640 * MB));
    expect(diskChanged).toHaveBeenCalledTimes(1);
    expect(scans()).toHaveLength(2);
    expect(screen.getByRole('status').textContent).toContain('Freed 640 MB to the Trash from 4 folders.');
    expect(cleanButton().textContent).toBe('Cleaning…');

    await act(async () => bridge.answer('scan_developer_junk', report([RUST])));
    expect(screen.getByRole('status').textContent).toContain('Freed 640 MB to the Trash from 4 folders.');
    expect(cleanButton()).toHaveProperty('disabled', true);
    expect(footer()).toBe('Nothing selected0 B to free');
    expect(document.querySelector('main.stage')!.className).toBe('stage');
  });

  it('says where a size is only a lower bound: in the row, the confirmation and the answer', async () => {
    const locked = { ...item(`${HOME}/code/tool/target`, 200 * MB, false, 50), unreadable: 1 };
    await shown(report([group('Rust build output', 'Cargo build artifacts. Rebuilt by cargo build.', false, [locked])]));
    expect(rowOf(locked.path).querySelector('.related-size')!.textContent).toBe('≥ 200 MB');
    expect(rowOf(locked.path).querySelector('.related-size')!.getAttribute('title')).toBe(
      'at least 200 MB; 1 folder inside could not be read',
    );
    tick(locked.path);
    expect(await confirmClean()).toMatch(
      /^Move 1 folder to the Trash\?\n\nThis frees at least 200 MB; 1 folder inside could not be read\. Everything here/,
    );
    await act(async () => bridge.answer('delete_to_trash', { bytes: 190 * MB, unreadable: 1 }));
    expect(screen.getByRole('status').textContent).toContain(
      'Freed at least 190 MB to the Trash from 1 folder; 1 folder inside could not be read.',
    );
  });

  it('asks nothing more when nothing needs downloading again, and does nothing when cancelled', async () => {
    await shown();
    fireEvent.click(groupButton('Rust build output'));
    tick(`${HOME}/code/tool/target`);
    const message = await confirmClean('Cancel');
    expect(message).toMatch(/^Move 1 folder to the Trash\?\n\nThis frees about 200 MB\./);
    expect(message).not.toContain('downloading again');
    expect(bridge.pending('delete_to_trash')).toHaveLength(0);
    expect(footer()).toBe('1 selected200 MB to free');
  });

  it('moves nothing when the confirmation cannot be shown, and says why', async () => {
    await shown();
    fireEvent.click(groupButton('Rust build output'));
    tick(`${HOME}/code/tool/target`);
    fireEvent.click(cleanButton());
    await act(async () => {});
    await act(async () => dialog().fail('Command plugin:dialog|message not allowed by ACL'));
    expect(screen.getByRole('alert').textContent).toContain('Command plugin:dialog|message not allowed by ACL');
    expect(bridge.pending('delete_to_trash')).toHaveLength(0);
    expect(scans()).toHaveLength(1);
    expect(footer()).toBe('1 selected200 MB to free');
  });

  it.each([
    ['on the first folder: nothing moved, nothing is asked again', `${HOME}/code/app/node_modules`, false],
    ['part-way: what moved is gone, so the figures and the report are read again', `${HOME}/code/site/node_modules`, true],
  ])('a failed move %s', async (_, failing, movedSome) => {
    await shown();
    fireEvent.click(stage().getByRole('button', { name: 'Select all' }));
    await confirmClean();
    const error = `Failed to trash ${failing}: Permission denied`;
    await act(async () => bridge.fail('delete_to_trash', error));
    expect(screen.getByRole('alert').textContent).toContain(error);
    expect(diskChanged).toHaveBeenCalledTimes(movedSome ? 1 : 0);
    expect(scans()).toHaveLength(movedSome ? 2 : 1);
    if (movedSome) {
      await act(async () => bridge.answer('scan_developer_junk', report([RUST])));
      expect(screen.getByRole('alert').textContent).toContain(error);
    }
    expect(cleanButton().textContent).toContain('Move to Trash');
  });
});
