import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppsView } from '../../../src/apps/AppsView';
import type { AppDetail, AppInfo, RelatedItem } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

const MB = 2 ** 20;
const HOME = '/home/ann';
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

const app = (name: string, path: string, size: number, more: Partial<AppInfo> = {}): AppInfo => ({
  name,
  path,
  bundle_id: `com.vendor.${name.toLowerCase()}`,
  version: '1.0',
  size,
  file_count: 1200,
  system: false,
  modified: 1700000000,
  ...more,
});
const rel = (path: string, kind: string, size: number, removable = true): RelatedItem => ({
  path,
  kind,
  size,
  file_count: 3,
  removable,
  identity: `2049:${path.length}:d`,
});
const detailOf = (a: AppInfo, related: RelatedItem[]): AppDetail => ({
  app: a,
  related,
  total_size: a.size + related.reduce((s, r) => s + r.size, 0),
});

const PAINT = app('Paint', '/Applications/Paint.app', 300 * MB, { version: '4.2.1' });
const NOTES = app('Notes', `${HOME}/Applications/Notes.app`, 100 * MB, { version: '', modified: null });
const ATLAS = app('Atlas', '/Applications/Atlas.app', 100 * MB);
const CALC = app('Calculator', '/System/Applications/Calculator.app', 50 * MB, {
  bundle_id: 'com.apple.calculator',
  system: true,
});
const ANSWER = [PAINT, NOTES, ATLAS, CALC];

const PAINT_CACHE = rel(`${HOME}/Library/Caches/com.vendor.paint`, 'Caches', 40 * MB);
const PAINT_PREFS = rel(`${HOME}/Library/Preferences/com.vendor.paint.plist`, 'Preferences', 4096);
const PAINT_DAEMON = rel('/Library/LaunchDaemons/com.vendor.paint.helper.plist', 'Launch daemon (system)', 8192, false);
const PAINT_DETAIL = detailOf(PAINT, [PAINT_CACHE, PAINT_DAEMON, PAINT_PREFS]);

let bridge: StandInBridge;
let diskChanged: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  bridge = installStandInBridge();
  diskChanged = vi.fn<() => void>();
});
afterEach(() => setPlatform('macos'));

function renderView(hidden = false) {
  const props = { tab: 'apps' as const, onTab: vi.fn(), onSearch: vi.fn(), onAbout: vi.fn(), home: HOME, onDiskChanged: diskChanged };
  const view = render(<AppsView hidden={hidden} {...props} />);
  return { rerender: (h: boolean) => view.rerender(<AppsView hidden={h} {...props} />) };
}

const callsOf = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);
const sidebar = () => within(document.querySelector('aside.sidebar') as HTMLElement);
const stage = () => within(document.querySelector('main.stage') as HTMLElement);
const names = () => Array.from(document.querySelectorAll('.pick-row-name')).map((e) => e.textContent);
const footer = () => document.querySelector('.sidebar-footer .sel')!.textContent;
const row = (name: string) => screen.getByText(name, { selector: '.pick-row-name' }).closest('button')!;
const relatedRow = (path: string) => document.querySelector(`.related-path[title="${path}"]`)!.closest('label')!;
const box = (path: string) => within(relatedRow(path)).getByRole('checkbox') as HTMLInputElement;
const ticked = () => Array.from(document.querySelectorAll<HTMLInputElement>('.related-row input')).map((b) => b.checked);
const stats = () => Array.from(document.querySelectorAll('.stat')).map((e) => e.textContent);
const dialogs = () => bridge.pending('plugin:dialog|message');
const uninstallButton = () => stage().getByRole('button', { name: /Uninstall|Removing…/ }) as HTMLButtonElement;
const chip = (name: string) => sidebar().getByRole('button', { name }) as HTMLButtonElement;
const filter = (text: string) => fireEvent.change(sidebar().getByPlaceholderText('Filter applications'), { target: { value: text } });

async function listed(answer: AppInfo[] = ANSWER) {
  const view = renderView();
  await act(async () => bridge.answer('list_applications', answer));
  return view;
}

async function chosen(name = 'Paint', detail: AppDetail = PAINT_DETAIL) {
  await listed();
  fireEvent.click(row(name));
  await act(async () => bridge.answer('application_detail', detail));
}

describe('the list', () => {
  it('lists once, when first shown, then asks for every icon and uses only PNG data', async () => {
    const view = renderView(true);
    expect(callsOf('list_applications')).toHaveLength(0);
    expect(footer()).toBe('Not scanned0 B in bundles');
    view.rerender(false);
    expect(callsOf('list_applications')).toHaveLength(1);
    expect(sidebar().getByText('Reading application bundles…')).toBeTruthy();
    expect(chip('Scanning…').disabled).toBe(true);

    const odd = app('<b>Odd</b>', '/Applications/Odd.app', 10 * MB, { version: '' });
    await act(async () => bridge.answer('list_applications', [...ANSWER, odd]));
    expect(callsOf('application_icons').map((c) => c.args)).toEqual([{ paths: [...ANSWER, odd].map((a) => a.path) }]);
    expect(names()).toEqual(['Paint', 'Notes', 'Atlas', '<b>Odd</b>']);
    expect(document.querySelector('b')).toBeNull();
    expect(Array.from(document.querySelectorAll('.pick-row-meta')).map((e) => e.textContent)).toEqual(['4.2.1', '-', '1.0', '-']);
    expect(footer()).toBe('4 applications510 MB in bundles');
    expect(document.querySelectorAll('img.app-icon')).toHaveLength(0);

    await act(async () =>
      bridge.answer('application_icons', {
        [PAINT.path]: PNG,
        [NOTES.path]: 'data:image/svg+xml;base64,PHN2Zz4=',
        [ATLAS.path]: 'javascript:alert(1)',
      }),
    );
    const imgs = Array.from(document.querySelectorAll('img.app-icon'));
    expect(imgs.map((i) => [i.getAttribute('src'), i.getAttribute('width'), i.getAttribute('alt')])).toEqual([[PNG, '26', '']]);
    const tile = row('<b>Odd</b>').querySelector('.app-icon.fallback') as HTMLElement;
    expect(tile.textContent).toBe('<');
    expect(tile.getAttribute('aria-hidden')).toBe('true');
    expect(tile.style.width).toBe('26px');

    view.rerender(true);
    view.rerender(false);
    expect(callsOf('list_applications')).toHaveLength(1);
  });

  it('letters the tiles of applications without an icon, and keeps them for those the answer leaves out', async () => {
    await listed([app('  ', '/Applications/Blank.app', 3), app(' édit', '/Applications/Edit.app', 2), app('', '/Applications/None.app', 1)]);
    await act(async () => bridge.answer('application_icons', { '/Applications/Other.app': PNG }));
    expect(Array.from(document.querySelectorAll('.app-icon.fallback')).map((e) => e.textContent)).toEqual(['?', 'É', '?']);
  });

  it('gives an empty listing the empty state, in the platform words', async () => {
    setPlatform('linux');
    await listed([]);
    expect(sidebar().getByText('No applications match.')).toBeTruthy();
    expect(footer()).toBe('0 applications0 B in bundles');
    expect(chip('System').title).toBe('Include the applications that ship with the system');
    expect(stage().getByText('Pick an application')).toBeTruthy();
    expect(document.querySelector('.stage-title')!.textContent).toBe('Applications');
    expect(callsOf('application_icons').map((c) => c.args)).toEqual([{ paths: [] }]);
  });

  it('shows a failed listing as it came, keeps the list before it, and drops a failed icon call', async () => {
    renderView();
    await act(async () => bridge.fail('list_applications', 'Application scan failed: worker gone'));
    expect(screen.getByRole('alert').textContent).toBe('Application scan failed: worker gone×');
    expect(footer()).toBe('Not scanned0 B in bundles');
    expect(names()).toEqual([]);

    fireEvent.click(chip('Rescan Applications'));
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => bridge.answer('list_applications', ANSWER));
    await act(async () => bridge.fail('application_icons', 'Icon rendering failed: no'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelectorAll('.app-icon.fallback')).toHaveLength(3);

    fireEvent.click(chip('Rescan Applications'));
    await act(async () => bridge.fail('list_applications', 'Application scan failed: again'));
    expect(names()).toEqual(['Paint', 'Notes', 'Atlas']);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['nothing', '', false, 'size', ['Paint', 'Notes', 'Atlas'], '3 applications500 MB in bundles'],
    ['spaces only', '   ', false, 'size', ['Paint', 'Notes', 'Atlas'], '3 applications500 MB in bundles'],
    ['System on', '', true, 'size', ['Paint', 'Notes', 'Atlas', 'Calculator'], '4 applications550 MB in bundles'],
    ['a bundle id, System off', 'com.apple', false, 'size', [], '0 applications0 B in bundles'],
    ['a bundle id, System on', ' COM.APPLE ', true, 'size', ['Calculator'], '1 applications50 MB in bundles'],
    ['part of a name', 'a', false, 'name', ['Atlas', 'Paint'], '2 applications400 MB in bundles'],
    ['names in order', '', true, 'name', ['Atlas', 'Calculator', 'Notes', 'Paint'], '4 applications550 MB in bundles'],
  ])('filters and sorts: %s', async (_, text, system, sort, expected, foot) => {
    await listed();
    filter(text);
    if (system) fireEvent.click(chip('System'));
    if (sort === 'name') fireEvent.click(chip('Name'));
    expect(names()).toEqual(expected);
    expect(footer()).toBe(foot);
    expect(chip('System').className).toBe(system ? 'chip on' : 'chip');
    expect(chip('Name').className).toBe(sort === 'name' ? 'chip on' : 'chip');
    if (expected.length === 0) expect(sidebar().getByText('No applications match.')).toBeTruthy();
  });

  it('goes back from names to sizes with ties in the order of the answer', async () => {
    await listed([NOTES, ATLAS, PAINT]);
    fireEvent.click(chip('Name'));
    expect(names()).toEqual(['Atlas', 'Notes', 'Paint']);
    fireEvent.click(chip('Largest'));
    expect(names()).toEqual(['Paint', 'Notes', 'Atlas']);
    expect(chip('Largest').className).toBe('chip on');
  });
});

describe('the detail', () => {
  it('shows the chosen application with its support items, the removable ones ticked', async () => {
    await listed();
    await act(async () => bridge.answer('application_icons', { [PAINT.path]: PNG }));
    fireEvent.click(row('Paint'));
    expect(callsOf('application_detail').map((c) => c.args)).toEqual([{ path: PAINT.path }]);
    expect(row('Paint').className).toBe('pick-row on');
    expect(stage().getByText('Measuring support files…')).toBeTruthy();
    fireEvent.click(row('Paint'));
    expect(callsOf('application_detail')).toHaveLength(1);

    await act(async () => bridge.answer('application_detail', PAINT_DETAIL));
    expect(document.querySelector('.stage-title')!.textContent).toBe('Paint');
    expect(document.querySelector('.stage-sub')!.textContent).toBe('com.vendor.paint');
    expect(stage().getByRole('heading', { level: 1 }).textContent).toBe('Paint');
    expect(document.querySelector('.app-head-meta')!.textContent).toBe('Version 4.2.1 · 1,200 files · installed Nov 14, 2023');
    expect(document.querySelector('.app-head img')!.getAttribute('width')).toBe('64');
    expect(stats()).toEqual([
      'Application300 MB',
      'Support files40 MB3 locations',
      'Total footprint340 MB',
      'Frees on uninstall340 MB2 of 3 selected',
    ]);
    expect(Array.from(document.querySelectorAll('.related-kind')).map((e) => e.textContent)).toEqual([
      'Caches',
      'Launch daemon (system)',
      'Preferences',
    ]);
    expect(relatedRow(PAINT_CACHE.path).querySelector('.related-path')!.textContent).toBe('~/Library/Caches/com.vendor.paint');
    expect(relatedRow(PAINT_DAEMON.path).className).toBe('related-row locked');
    expect(ticked()).toEqual([true, false, true]);
    expect(box(PAINT_DAEMON.path).disabled).toBe(true);
    expect(uninstallButton().title).toBe('Move the app and the ticked support files to the Trash');

    fireEvent.click(box(PAINT_CACHE.path));
    expect(ticked()).toEqual([false, false, true]);
    expect(stats()[3]).toBe('Frees on uninstall300 MB1 of 3 selected');
    fireEvent.click(stage().getByRole('button', { name: 'None' }));
    expect(ticked()).toEqual([false, false, false]);
    fireEvent.click(stage().getByRole('button', { name: 'Select all' }));
    expect(ticked()).toEqual([true, false, true]);

    fireEvent.click(within(relatedRow(PAINT_PREFS.path)).getByRole('button', { name: 'Reveal in Finder' }));
    fireEvent.click(stage().getByRole('button', { name: PAINT.path.replace(HOME, '~') }));
    fireEvent.click(stage().getByRole('button', { name: /Reveal$/ }));
    expect(callsOf('reveal_in_finder').map((c) => c.args.path)).toEqual([PAINT_PREFS.path, PAINT.path, PAINT.path]);
    expect(ticked()).toEqual([true, false, true]);
  });

  it('drops the answer of a choice made before the newest one, whatever order they come in', async () => {
    await listed();
    fireEvent.click(row('Paint'));
    fireEvent.click(row('Notes'));
    fireEvent.click(row('Atlas'));
    const [paint, notes, atlas] = callsOf('application_detail');
    await act(async () => paint.answer(PAINT_DETAIL));
    await act(async () => notes.fail('Lookup failed: gone'));
    expect(stage().getByText('Measuring support files…')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelector('.stage-title')!.textContent).toBe('Applications');

    await act(async () => atlas.answer(detailOf(ATLAS, [])));
    expect(document.querySelector('.stage-title')!.textContent).toBe('Atlas');
    expect(stage().getByText('Nothing outside the bundle. This app keeps to itself.')).toBeTruthy();
    expect(stage().queryByRole('button', { name: 'Select all' })).toBeNull();
    expect(stats()[1]).toBe('Support files0 B0 locations');
  });

  it('shows a failed detail in the banner with an empty stage, and tries again when chosen again', async () => {
    await listed();
    fireEvent.click(row('Notes'));
    await act(async () => bridge.fail('application_detail', `No application bundle at ${NOTES.path}`));
    expect(screen.getByRole('alert').textContent).toBe(`No application bundle at ${NOTES.path}×`);
    expect(document.querySelector('.stage-body')!.textContent).toBe('');

    fireEvent.click(row('Paint'));
    fireEvent.click(row('Notes'));
    expect(callsOf('application_detail')).toHaveLength(3);
    const one = rel(`${HOME}/Library/Caches/Notes`, 'Caches', 0);
    await act(async () => bridge.pending('application_detail')[1].answer(detailOf(NOTES, [one])));
    expect(document.querySelector('.stage-sub')!.textContent).toBe('com.vendor.notes');
    expect(document.querySelector('.app-head-meta')!.textContent).toBe('1,200 files · installed -');
    expect(stats()[1]).toBe('Support files0 B1 location');
  });

  it.each([
    ['macos', "Applications that ship with macOS can't be removed", 'protected by macOS', 'This app ships with macOS.'],
    ['linux', "Applications that ship with the system can't be removed", 'protected by the system', 'This app ships with the system.'],
  ] as const)('protects a system application (%s words)', async (platform, tip, sub, banner) => {
    setPlatform(platform);
    const cache = rel(`${HOME}/Library/Caches/com.apple.calculator`, 'Caches', MB);
    await listed();
    fireEvent.click(chip('System'));
    fireEvent.click(row('Calculator'));
    await act(async () => bridge.answer('application_detail', detailOf({ ...CALC, bundle_id: '' }, [cache])));
    expect(document.querySelector('.stage-sub')!.textContent).toBe('no bundle id');
    expect(uninstallButton().disabled).toBe(true);
    expect(uninstallButton().title).toBe(tip);
    expect(stats()[3]).toBe(`Frees on uninstall0 B${sub}`);
    expect(document.querySelector('.banner.fda strong')!.textContent).toBe(banner);
    expect(document.querySelector('.banner.fda code')!.textContent).toBe('/System');
    expect(ticked()).toEqual([true]);
    expect(box(cache.path).disabled).toBe(true);
    expect(stage().queryByRole('button', { name: 'Select all' })).toBeNull();
    expect(within(relatedRow(cache.path)).getByRole('button').getAttribute('aria-label')).toBe(
      platform === 'linux' ? 'Reveal in Files' : 'Reveal in Finder',
    );
  });
});

describe('uninstalling', () => {
  async function confirm(answer: 'Ok' | 'Cancel') {
    fireEvent.click(uninstallButton());
    await act(async () => {});
    const [dialog] = dialogs();
    await act(async () => dialog.answer(answer));
    return dialog.args;
  }

  it('moves the bundle and the ticked removable items, then drops the application and asks for the disk figures', async () => {
    await chosen();
    fireEvent.click(box(PAINT_PREFS.path));
    const args = await confirm('Ok');
    expect(args).toMatchObject({ title: 'Uninstall Paint', kind: 'warning' });
    expect(args.message).toBe(
      'Move “Paint” and 1 support item to the Trash?\n\nThis frees about 340 MB. Everything goes to the Trash, so it can be put back until you empty it.',
    );
    expect(callsOf('uninstall_application').map((c) => c.args)).toEqual([
      { appPath: PAINT.path, relatedPaths: [PAINT_CACHE.path], relatedIdentities: [PAINT_CACHE.identity] },
    ]);
    expect(uninstallButton().textContent).toBe('Removing…');
    expect(uninstallButton().disabled).toBe(true);
    expect(document.querySelector('main.stage')!.className).toBe('stage busy');

    await act(async () => bridge.answer('uninstall_application', 340 * MB));
    expect(screen.getByRole('status').textContent).toBe('Removed Paint and freed 340 MB to the Trash.×');
    expect(names()).toEqual(['Notes', 'Atlas']);
    expect(footer()).toBe('2 applications200 MB in bundles');
    expect(callsOf('list_applications')).toHaveLength(1);
    expect(stage().getByText('Pick an application')).toBeTruthy();
    expect(diskChanged).toHaveBeenCalledTimes(1);
    expect(document.querySelector('main.stage')!.className).toBe('stage');
  });

  it('offers no uninstall for a bundle whose name is not valid text, and says why', async () => {
    const odd = app('Bad\uFFFD', '/Applications/Bad\uFFFD.app', 30 * MB);
    await listed([odd, ...ANSWER]);
    fireEvent.click(row('Bad\uFFFD'));
    await act(async () => bridge.answer('application_detail', detailOf(odd, [])));
    expect(uninstallButton().disabled).toBe(true);
    expect(uninstallButton().title).toBe('Its name is not valid text, so it cannot be moved from here. Use Finder instead.');
    // A disabled button takes no pointer: its holder, which does, says why on hover.
    expect(uninstallButton().parentElement!.getAttribute('title')).toBe(
      'Its name is not valid text, so it cannot be moved from here. Use Finder instead.',
    );
    fireEvent.click(uninstallButton());
    await act(async () => {});
    expect(dialogs()).toHaveLength(0);
    expect(callsOf('uninstall_application')).toHaveLength(0);
  });

  it('dims a support item whose name is not valid text and says why over its row', async () => {
    const odd = rel(`${HOME}/Library/Caches/com.vendor.paint\uFFFD`, 'Caches', 2 * MB, false);
    await listed(ANSWER);
    fireEvent.click(row('Paint'));
    await act(async () => bridge.answer('application_detail', detailOf(PAINT, [PAINT_CACHE, odd])));
    expect(box(odd.path).disabled).toBe(true);
    expect(relatedRow(odd.path).getAttribute('title')).toBe(
      'Its name is not valid text, so it cannot be moved from here. Use Finder instead.',
    );
    // A plain item keeps its row untitled: nothing to explain.
    expect(relatedRow(PAINT_CACHE.path).getAttribute('title')).toBeNull();
  });

  it('says where a support item could not be read whole: in its row, the confirmation and the answer', async () => {
    const locked = { ...PAINT_CACHE, size: 1 * MB, unreadable: 1 };
    await chosen('Paint', detailOf(PAINT, [locked, PAINT_DAEMON, PAINT_PREFS]));
    expect(relatedRow(locked.path).querySelector('.related-size')!.textContent).toBe('≥ 1.0 MB');
    const args = await confirm('Ok');
    expect(args.message).toMatch(
      /^Move “Paint” and 2 support items to the Trash\?\n\nThis frees at least 301 MB; 1 folder inside could not be read\. /,
    );
    await act(async () => bridge.answer('uninstall_application', { bytes: 301 * MB, unreadable: 1 }));
    expect(screen.getByRole('status').textContent).toBe(
      'Removed Paint and freed at least 301 MB to the Trash; 1 folder inside could not be read.×',
    );
  });

  it('does nothing when cancelled, and speaks of items in the plural for none', async () => {
    await chosen();
    fireEvent.click(stage().getByRole('button', { name: 'None' }));
    const args = await confirm('Cancel');
    expect(args.message).toMatch(/^Move “Paint” and 0 support items to the Trash\?\n\nThis frees about 300 MB\./);
    expect(callsOf('uninstall_application')).toHaveLength(0);
    expect(names()).toEqual(['Paint', 'Notes', 'Atlas']);
    expect(uninstallButton().disabled).toBe(false);
    expect(diskChanged).not.toHaveBeenCalled();
  });

  it('moves nothing when the confirmation cannot be shown, says why and can be asked again', async () => {
    await chosen();
    fireEvent.click(uninstallButton());
    await act(async () => {});
    await act(async () => dialogs()[0].fail('Command plugin:dialog|message not allowed by ACL'));
    expect(screen.getByRole('alert').textContent).toContain('Command plugin:dialog|message not allowed by ACL');
    expect(callsOf('uninstall_application')).toHaveLength(0);
    expect(uninstallButton().disabled).toBe(false);
    fireEvent.click(uninstallButton());
    await act(async () => {});
    expect(dialogs()).toHaveLength(1);
  });

  it('asks once: a second click during the confirmation or the uninstall starts nothing', async () => {
    await chosen();
    fireEvent.click(uninstallButton());
    fireEvent.click(uninstallButton());
    await act(async () => {});
    expect(dialogs()).toHaveLength(1);
    await act(async () => dialogs()[0].answer('Ok'));
    fireEvent.click(uninstallButton());
    await act(async () => {});
    expect(dialogs()).toHaveLength(0);
    expect(callsOf('uninstall_application')).toHaveLength(1);

    await act(async () => bridge.fail('uninstall_application', `Refusing to remove ${PAINT.path}: it is outside the application and library folders.`));
    fireEvent.click(uninstallButton());
    await act(async () => {});
    expect(dialogs()).toHaveLength(1);
  });

  const partly = (freed: number, failed: RelatedItem[] | 'app') =>
    `Freed ${freed} bytes, but these could not be removed:\n` +
    (failed === 'app' ? [`${PAINT.path}: Permission denied`] : failed.map((f) => `${f.path}: Permission denied`)).join('\n');

  it.each([
    ['a refusal moved nothing', `Refusing to remove ${PAINT_CACHE.path}: it is outside the application and library folders.`, ['Paint', 'Notes', 'Atlas'], 2, false],
    ['a failed task moved nothing known', 'Uninstall failed: worker gone', ['Paint', 'Notes', 'Atlas'], 2, false],
    ['the bundle moved, one item did not', partly(300 * MB, [PAINT_PREFS]), ['Notes', 'Atlas'], 1, true],
    ['the bundle stayed, the items moved', partly(40 * MB, 'app'), ['Paint', 'Notes', 'Atlas'], 0, true],
  ])('after a failure where %s, drops only what is gone', async (_, error, left, relatedLeft, refreshed) => {
    await chosen();
    await confirm('Ok');
    await act(async () => bridge.fail('uninstall_application', error));
    expect(screen.getByRole('alert').textContent).toBe(`${error}×`);
    expect(names()).toEqual(left);
    expect(diskChanged).toHaveBeenCalledTimes(refreshed ? 1 : 0);
    expect(document.querySelector('.stage-title')!.textContent).toBe('Paint');
    const rows = Array.from(document.querySelectorAll('.related-row'));
    expect(rows.length).toBe(relatedLeft + 1);
    expect(uninstallButton().disabled).toBe(false);
  });

  it('keeps the failed items after a partial uninstall, ticked, with the figures of what is left', async () => {
    await chosen();
    await confirm('Ok');
    await act(async () => bridge.fail('uninstall_application', partly(300 * MB + 4096, [PAINT_CACHE])));
    expect(Array.from(document.querySelectorAll('.related-kind')).map((e) => e.textContent)).toEqual(['Caches', 'Launch daemon (system)']);
    expect(ticked()).toEqual([true, false]);
    expect(stats()[1]).toBe('Support files40 MB2 locations');
    await confirm('Ok');
    expect(callsOf('uninstall_application')[1].args).toEqual({
      appPath: PAINT.path,
      relatedPaths: [PAINT_CACHE.path],
      relatedIdentities: [PAINT_CACHE.identity],
    });
  });
});
