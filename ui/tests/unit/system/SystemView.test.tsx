import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DiskStats, SystemStats } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { SystemView } from '../../../src/system/SystemView';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';
import { BATTERY, GB, MB, proc, PROCESSES, stats, usage } from './fixture';

let bridge: StandInBridge;
const onTab = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installStandInBridge();
  onTab.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
  setPlatform('macos');
});

const DISK: DiskStats = { name: 'root', total: 500 * GB, used: 200 * GB, available: 300 * GB, trash: '', places: { desktop: '', documents: '', downloads: '', videos: '', pictures: '', caches: '' } };

function renderView(hidden = false, disk: DiskStats | null = DISK) {
  const props = { tab: 'system' as const, onTab, onSearch: vi.fn(), onAbout: vi.fn() };
  const view = render(<SystemView hidden={hidden} disk={disk} {...props} />);
  return { rerender: (h: boolean, d: DiskStats | null = disk) => view.rerender(<SystemView hidden={h} disk={d} {...props} />) };
}

const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);
const flush = () => act(async () => {});
const later = (ms: number) => act(async () => vi.advanceTimersByTime(ms));
const answerStats = (s: SystemStats = stats()) => act(async () => bridge.answer('system_stats', s));
const sidebar = () => within(document.querySelector('aside.sidebar') as HTMLElement);
const text = (selector: string) => document.querySelector(selector)?.textContent;
const ticks = (chart = 0) => ({ length: Number(document.querySelectorAll('.tick-bars')[chart].getAttribute('data-bars')) });
const card = (name: string) => screen.getByRole('button', { name });
const link = (name: string) => sidebar().getByRole('button', { name }) as HTMLButtonElement;

async function shown(s: SystemStats = stats(), disk: DiskStats | null = DISK) {
  const view = renderView(false, disk);
  await answerStats(s);
  return view;
}

describe('sampling', () => {
  it('asks once a second while shown, one call at a time, and drops what answers after hiding', async () => {
    const view = renderView(true);
    await later(3000);
    expect(calls('system_stats')).toHaveLength(0);
    expect(document.querySelector('.spinner')).toBeNull();

    view.rerender(false);
    expect(calls('system_stats')).toHaveLength(1);
    expect(text('.stage-sub')).toBe('connecting…');
    expect(screen.getByText('Reading system counters…')).toBeTruthy();
    expect(sidebar().getByText('Reading system…')).toBeTruthy();
    // A slow answer delays the next request instead of stacking them.
    await later(2500);
    expect(calls('system_stats')).toHaveLength(1);
    await answerStats();
    expect(text('.stage-sub')).toBe('live ');
    expect(ticks()).toHaveLength(1);
    expect(text('.tick-captions')).toBe('1S AGONOW');
    await later(500);
    expect(calls('system_stats')).toHaveLength(2);
    await answerStats(stats({ cpu: { usage: 80 } }));
    expect(ticks()).toHaveLength(2);
    expect(text('.comp-value')).toBe('80%');

    await later(1000);
    expect(calls('system_stats')).toHaveLength(3);
    view.rerender(true);
    await answerStats(stats({ cpu: { usage: 5 } }));
    await later(5000);
    expect(calls('system_stats')).toHaveLength(3);

    // Shown again: a tick at once, the series go on from where they were.
    view.rerender(false);
    expect(calls('system_stats')).toHaveLength(4);
    expect(text('.comp-value')).toBe('80%');
    await answerStats(stats({ cpu: { usage: 6 } }));
    expect(ticks()).toHaveLength(3);
    expect(text('.comp-value')).toBe('6%');
  });

  it('beats the live dot with the samples on one element, the same charts and cards kept', async () => {
    await shown();
    const dot = document.querySelector('.live-dot')!;
    const chart = document.querySelector('.tick-bars')!;
    const states = [dot.className];
    for (let i = 0; i < 3; i++) {
      await later(1000);
      await answerStats(stats({ cpu: { usage: 10 + i } }));
      states.push(document.querySelector('.live-dot')!.className);
    }
    expect(states).toEqual(['live-dot dim', 'live-dot', 'live-dot dim', 'live-dot']);
    // The beat and the charts change in place: a node made again every second is painted anew.
    expect(document.querySelector('.live-dot')).toBe(dot);
    expect(document.querySelector('.tick-bars')).toBe(chart);
    expect((dot as HTMLElement).style.opacity).toBe('');
  });

  it('says how long the series cover', async () => {
    bridge.always('system_stats', stats());
    renderView();
    await flush();
    for (let i = 1; i < 59; i++) await later(1000);
    expect(text('.tick-captions')).toBe('59S AGONOW');
    await later(1000);
    expect(ticks()).toHaveLength(60);
    expect(text('.tick-captions')).toBe('1 MIN AGONOW');
  });

  it('shows a failure until the next good answer, keeping the last snapshot', async () => {
    renderView();
    await act(async () => bridge.fail('system_stats', 'System sampler is unavailable'));
    expect(text('.banner.error')).toBe('System sampler is unavailable');
    expect(document.querySelector('.banner.error button')).toBeNull();
    expect(sidebar().getByText('Sampling paused')).toBeTruthy();
    expect(screen.getByText('Reading system counters…')).toBeTruthy();

    await later(1000);
    await answerStats();
    expect(document.querySelector('.banner.error')).toBeNull();
    expect(sidebar().getByText('Live · every 1s')).toBeTruthy();
    await later(1000);
    await act(async () => bridge.fail('system_stats', 'System sampler is unavailable'));
    expect(text('.banner.error')).toBe('System sampler is unavailable');
    expect(ticks()).toHaveLength(1);
    expect(text('.comp-value')).toBe('23%');
  });
});

describe('overview', () => {
  it('shows the cards of a machine without battery and the host facts, in Linux words', async () => {
    setPlatform('linux');
    await shown(stats(), { name: 'root', total: 100 * GB, used: 90 * GB, available: 10 * GB, trash: '', places: { desktop: '', documents: '', downloads: '', videos: '', pictures: '', caches: '' } });
    const values = [...document.querySelectorAll('.comp')].map((c) => [c.querySelector('.comp-label')!.textContent, c.querySelector('.comp-value')!.textContent, c.querySelector('.comp-meta')?.textContent ?? null]);
    expect(values).toEqual([
      ['Processor', '23%', '4 cores'],
      ['Memory', '25%', '4.0 GB of 16 GB'],
      ['Network', '2.0 KB/s', '↑ 512 B/s'],
      ['Power', 'AC', 'no battery'],
      ['Load average', '1.23', '0.50 · 0.25'],
      ['Storage', '90%', '10 GB free'],
      ['Processes', '5 ranked', '1d 1h up · x86_64 · 6.1.0'],
    ]);
    expect((card('Open the storage map').querySelector('.comp-value') as HTMLElement).style.color).toBe('var(--red)');
    expect(card('Open the storage map').querySelector('.comp-bar > div')!.getAttribute('style')).toContain('width: 90%');
    expect(text('.comp-facts')).toBe('Free12 GBSwap256 MB');
    expect([...document.querySelectorAll('.core-strip > div')].map((e) => e.getAttribute('title'))).toEqual(['Core 1: 10%', 'Core 2: 41%', 'Core 3: 100%', 'Core 4: 0%']);
    expect((document.querySelector('.core-strip > div:last-child > div') as HTMLElement).style.height).toBe('3%');
    expect(link('Battery & Energy').disabled).toBe(true);
    expect(text('.panel-title')).toBe('This Computer');
    expect([...document.querySelectorAll('.kv > div')].map((r) => r.textContent)).toEqual([
      'Namebuilder',
      'LinuxDebian GNU/Linux 12 (bookworm)',
      'ProcessorAMD EPYC 7B13',
      'Cores4',
      'Uptime1d 1h',
    ]);
    fireEvent.click(card('Open the storage map'));
    expect(onTab).toHaveBeenCalledWith('storage');
  });

  it('shows a battery card, without the storage card when there is no disk', async () => {
    await shown(stats({ battery: BATTERY, host: { os: 'macOS 14.5' }, cpu: { brand: '' } }), null);
    const battery = card('Open battery and energy detail');
    expect(battery.querySelector('.comp-label')!.textContent).toBe('Battery');
    expect(battery.querySelector('.comp-meta')!.textContent).toBe('3h 5m left');
    expect(battery.querySelector('.comp-facts')!.textContent).toBe('Health92%Cycles312Draw-11.2 W');
    expect(battery.querySelector('.power-seg')!.getAttribute('style')).toContain('width: 100%');
    expect(screen.queryByRole('button', { name: 'Open the storage map' })).toBeNull();
    expect(link('Battery & Energy').disabled).toBe(false);
    expect([...document.querySelectorAll('.kv > div')].map((r) => r.textContent).slice(1, 3)).toEqual(['macOS14.5', 'Chipx86_64']);

    await later(1000);
    await answerStats(stats({ battery: { ...BATTERY, charging: true, plugged_in: true, minutes_remaining: 0, watts: 20 } }));
    const charging = card('Open battery and energy detail');
    expect(charging.querySelector('.comp-label')!.textContent).toBe('Charging');
    expect(charging.querySelector('.comp-meta')!.textContent).toBe('plugged in');
    expect(charging.querySelector('.comp-facts')!.textContent).toContain('Charging at+20.0 W');
    await later(1000);
    await answerStats(stats({ battery: { ...BATTERY, minutes_remaining: null, health: null, cycle_count: null } }));
    expect(card('Open battery and energy detail').querySelector('.comp-meta')).toBeNull();
    expect(card('Open battery and energy detail').querySelector('.comp-facts')!.textContent).toBe('Health-Cycles-Draw-11.2 W');
  });

  it('opens sections from cards, links and the processes button; Back and Escape close them', async () => {
    await shown(stats({ battery: BATTERY }));
    fireEvent.click(card('Open memory detail'));
    expect(text('.stage-title')).toBe('Memory');
    expect(link('Memory').className).toBe('metric-link on');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(text('.stage-title')).toBe('Analytics');
    fireEvent.click(screen.getByRole('button', { name: 'See all processes and per-core load ›' }));
    expect(text('.stage-title')).toBe('Processor');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(document.querySelector('.comp-grid')).toBeTruthy();
    fireEvent.click(card('Open battery and energy detail'));
    expect(text('.stage-title')).toBe('Battery & Energy');
    // The battery gone from the snapshots: the section stays open and shows nothing.
    await later(1000);
    await answerStats(stats());
    expect(text('.detail')).toBe('');
    expect(link('Battery & Energy').disabled).toBe(true);
  });
});

const quitButton = (name: string) => within(screen.getAllByText(name, { selector: '.pname' })[0].closest('tr')!).queryByRole('button');
const dialogs = () => calls('plugin:dialog|message');
const answerDialog = (pressed: string) => act(async () => bridge.answer('plugin:dialog|message', pressed));

describe('quitting a process', () => {
  it('says for each protected process the reason the native side gives for it', async () => {
    const refusals: [string, string][] = [
      ['corvel', 'That is Zelvo itself.'],
      ['pipewire', 'pipewire plays the sound of your session, stopping it would silence every program.'],
      ['cron', 'cron belongs to another user, so it can only be stopped with administrator rights.'],
      ['kthreadd', "kthreadd is part of the system's kernel and cannot be stopped."],
    ];
    await shown(stats({ processes: refusals.map(([name, refusal], i) => proc(100 + i, name, 1, MB, { killable: false, refusal })) }));
    for (const [name, refusal] of refusals) {
      const cell = within(screen.getAllByText(name, { selector: '.pname' })[0].closest('tr')!).getByText('protected');
      expect(cell.getAttribute('title')).toBe(refusal);
    }
  });

  it('asks to quit, then offers Force while it is still listed', async () => {
    await shown();
    expect(quitButton('systemd')).toBeNull();
    expect(screen.getAllByText('protected')[0].getAttribute('title')).toBe('Owned by the system; macOS will not let this be stopped');
    const quit = quitButton('sleep')!;
    expect(quit.textContent).toBe('Quit');
    expect(quit.title).toBe('Ask this process to quit');

    fireEvent.click(quit);
    await flush();
    expect(dialogs()[0].args).toEqual({
      message:
        'Quit “sleep”?\n\nThis asks the process (pid 41) to shut down. Any unsaved work in it may be lost. Documents and background helpers usually restart on their own.',
      title: 'Quit process',
      kind: 'warning',
      buttons: 'OkCancel',
    });
    // One confirmation at a time.
    fireEvent.click(quitButton('firefox')!);
    await flush();
    expect(dialogs()).toHaveLength(1);
    await answerDialog('Ok');
    expect(calls('kill_process')[0].args).toEqual({ pid: 41, force: false });
    await act(async () => bridge.answer('kill_process', null));
    expect(text('.banner.info .banner-text')).toBe('Asked sleep (pid 41) to quit.');
    const force = quitButton('sleep')!;
    expect(force.textContent).toBe('Force');
    expect(force.className).toBe('quit-btn force');
    expect(force.title).toBe('It ignored the request to quit. Force it to stop');

    fireEvent.click(force);
    await flush();
    expect(dialogs()[1].args.title).toBe('Force quit process');
    expect(dialogs()[1].args.message).toBe(
      'Force “sleep” to stop?\n\nIt did not respond to the request to quit. Forcing it ends the process immediately: anything unsaved in it is lost, and it gets no chance to close files or clean up. Only do this if it is stuck.',
    );
    await answerDialog('Cancel');
    expect(calls('kill_process')).toHaveLength(1);
    fireEvent.click(quitButton('sleep')!);
    await flush();
    await answerDialog('Ok');
    expect(calls('kill_process')[1].args).toEqual({ pid: 41, force: true });
    await act(async () => bridge.answer('kill_process', null));
    expect(text('.banner.info .banner-text')).toBe('Forced sleep (pid 41) to stop.');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(document.querySelector('.banner')).toBeNull();
  });

  it('shows a refusal as an error and never signals a process whose id went to another one', async () => {
    await shown();
    fireEvent.click(quitButton('code')!);
    await flush();
    await answerDialog('Ok');
    await act(async () => bridge.fail('kill_process', 'code belongs to another user, so it can only be stopped with administrator rights.'));
    expect(text('.banner.error .banner-text')).toBe('code belongs to another user, so it can only be stopped with administrator rights.');
    expect(quitButton('code')!.textContent).toBe('Quit');

    fireEvent.click(quitButton('sleep')!);
    await flush();
    await answerDialog('Ok');
    await act(async () => bridge.answer('kill_process', null));
    // The sleep ended and its id now belongs to another program.
    const reused = PROCESSES.map((p) => (p.pid === 41 ? proc(41, 'backup', 0.1, 1024) : p));
    await later(1000);
    await answerStats(stats({ processes: reused }));
    expect(quitButton('backup')!.textContent).toBe('Quit');

    // Confirmed while the listed process went away meanwhile: nothing is sent.
    fireEvent.click(quitButton('firefox')!);
    await flush();
    await later(1000);
    await answerStats(stats({ processes: reused.filter((p) => p.pid !== 77) }));
    await answerDialog('Ok');
    expect(calls('kill_process')).toHaveLength(2);
    expect(text('.banner.info .banner-text')).toBe('firefox (pid 77) is no longer running; nothing was sent.');

    // Confirmed while the listed id went to another program meanwhile: nothing is sent either.
    fireEvent.click(quitButton('backup')!);
    await flush();
    await later(1000);
    await answerStats(stats({ processes: reused.map((p) => (p.pid === 41 ? proc(41, 'editor', 0.1, 1024) : p)) }));
    await answerDialog('Ok');
    expect(calls('kill_process')).toHaveLength(2);
    expect(text('.banner.info .banner-text')).toBe('backup (pid 41) is no longer running; nothing was sent.');
  });
});

describe('per-process lists', () => {
  it('polls the network list only while its section is open, and drops a late answer', async () => {
    await shown();
    await later(20000);
    expect(calls('process_network')).toHaveLength(0);
    bridge.always('system_stats', stats());
    fireEvent.click(card('Open network detail'));
    expect(calls('process_network')).toHaveLength(1);
    expect(text('.detail .panel-empty')).toContain('`nettop` waits out its own sampling window');
    await later(8000);
    expect(calls('process_network')).toHaveLength(1);
    await act(async () => bridge.answer('process_network', [usage(77, 'firefox-bin', { rx: 3 * GB, tx: GB, rx_rate: 4096, tx_rate: 1024 }), usage(500, 'curl', { rx_rate: 10 })]));
    const rows = [...document.querySelectorAll('.ptable tbody tr')].map((r) => r.textContent);
    expect(rows).toEqual(['firefox775.0 KB/s3.0 GB ↓ / 1.0 GB ↑Quit', 'curl50010 B/s0 B ↓ / 0 B ↑protected']);
    await later(8000);
    expect(calls('process_network')).toHaveLength(2);

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await act(async () => bridge.answer('process_network', []));
    await later(30000);
    expect(calls('process_network')).toHaveLength(2);
    fireEvent.click(link('Network'));
    // The previous rows stay until the next answer.
    expect(document.querySelectorAll('.ptable tbody tr')).toHaveLength(2);
    expect(calls('process_network')).toHaveLength(3);
    await act(async () => bridge.fail('process_network', 'Network sampling failed: no'));
    expect(text('.detail .panel-empty')).toBe('Nothing is using the network right now.');
  });

  it('measures energy while the battery section is open; Refresh forces one when idle', async () => {
    setPlatform('linux');
    bridge.always('system_stats', stats({ battery: BATTERY }));
    renderView();
    await flush();
    fireEvent.click(link('Battery & Energy'));
    expect(calls('process_energy').map((c) => c.args)).toEqual([{ force: false }]);
    expect(text('.detail .panel-empty')).toBe(
      " Measuring energy impact… This compares every process's processor time and wake-ups over one second, so it takes a moment. It then refreshes every 30s.",
    );
    const refresh = () => screen.getByRole('button', { name: /Refresh|Measuring…/ }) as HTMLButtonElement;
    fireEvent.click(refresh());
    expect(calls('process_energy')).toHaveLength(1);
    await act(async () => bridge.answer('process_energy', [usage(77, 'firefox', { value: 0.4 }), usage(9, 'kworker', { value: 0.2 })]));
    expect([...document.querySelectorAll('.ptable tbody tr')].map((r) => r.textContent)).toEqual(['firefox770.4Quit', 'kworker90.2protected']);
    expect(document.querySelectorAll('.ptable thead th')).toHaveLength(4);
    expect((document.querySelector('.metric-bar') as HTMLElement).style.width).toBe('40%');

    fireEvent.click(refresh());
    expect(calls('process_energy')[1].args).toEqual({ force: true });
    expect(refresh().textContent).toBe('Measuring…');
    expect(refresh().disabled).toBe(true);
    await act(async () => bridge.answer('process_energy', []));
    expect(refresh().textContent).toBe('Refresh');
    expect(text('.detail .panel-empty')).toBe('Nothing is drawing meaningful power.');
    await later(30000);
    expect(calls('process_energy').map((c) => c.args.force)).toEqual([false, true, false]);

    fireEvent.keyDown(window, { key: 'Escape' });
    await act(async () => bridge.answer('process_energy', [usage(77, 'firefox', { value: 3 })]));
    await later(60000);
    expect(calls('process_energy')).toHaveLength(3);
    // An energy answer that came after leaving is kept.
    fireEvent.click(link('Battery & Energy'));
    expect(document.querySelector('.ptable tbody tr')!.textContent).toBe('firefox773.0Quit');
  });
});
