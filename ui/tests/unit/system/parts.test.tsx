import { render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { BatteryStats } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { powerSegments } from '../../../src/system/Battery';
import { BatterySection, NetworkSection } from '../../../src/system/FlowSections';
import { MemorySection } from '../../../src/system/MachineSections';
import { emptyHistory, historyLength, networkScale, osVersion, withSample, type ChartHistory } from '../../../src/system/model';
import { powerFoot, powerRows } from '../../../src/system/PowerRows';
import { busiestRows, byPid, energyTableRows, largestRows, NOT_SAMPLED } from '../../../src/system/rows';
import { barsBackground, TickChart } from '../../../src/system/TickChart';
import { BATTERY, GB, MB, proc, stats, usage } from './fixture';

afterEach(() => setPlatform('macos'));

const noop = () => {};
const tables = { terminated: new Set<string>(), onKill: noop };
/** The chart's bar layers, as drawn. */
const layers = (chart = 0) => (document.querySelectorAll('.tick-bars')[chart] as HTMLElement).style.getPropertyValue('--bars');
/** Each bar's height in per cent of the plot, read back from the chart's layers. */
const heights = (chart = 0) => [...layers(chart).matchAll(/% ([\d.]+)% no-repeat/g)].map((m) => `${Number(m[1])}%`);
const facts = () => Object.fromEntries([...document.querySelectorAll('.hero-facts > div')].map((d) => [d.children[0].textContent, d.children[1].textContent]));

describe('series and scales', () => {
  it('keeps the last 120 values of each series and counts every sample', () => {
    let h: ChartHistory = emptyHistory;
    for (let i = 0; i < 125; i++) h = withSample(h, stats({ cpu: { usage: i === 124 ? null : i }, network: { rx_rate: i, tx_rate: 2 * i } }));
    expect(h.count).toBe(125);
    expect(h.cpu).toHaveLength(historyLength);
    expect(h.cpu[0]).toBe(5);
    expect(h.cpu[119]).toBe(0);
    expect(h.memory[0]).toBe(25);
    expect(networkScale(h)).toBe(248);
    expect(networkScale(emptyHistory)).toBe(1);
  });

  it('draws bars against max and floor, never lower than 1.5 %', () => {
    const { rerender } = render(<TickChart values={[0, 50, 100, 250]} color="red" max={200} />);
    expect(heights()).toEqual(['1.5%', '25%', '50%', '100%']);
    rerender(<TickChart values={[1000, 4096]} color="red" max={4096} floor={16384} />);
    expect(heights()).toEqual(['6.1%', '25%']);
    rerender(<TickChart values={[2, 4]} color="red" />);
    expect(heights()).toEqual(['50%', '100%']);
    expect(document.querySelector('.tick-axis')).toBeNull();
    expect(document.querySelector('.tick-captions')).toBeNull();
  });

  it('lays the bars out in equal slots, the newest at the right', () => {
    // Two bars: each three quarters of its half, the second's left edge at the middle.
    expect(barsBackground([0, 50], 100, 'red')).toBe(
      'linear-gradient(color-mix(in srgb, red 72.50%, transparent), color-mix(in srgb, red 72.50%, transparent)) 0.00% 100% / 37.500% 1.50% no-repeat, ' +
        'linear-gradient(red, red) 80.00% 100% / 37.500% 50.00% no-repeat',
    );
    expect(barsBackground([100], 100, 'red')).toBe('linear-gradient(red, red) 0.00% 100% / 100.000% 100.00% no-repeat');
    expect(barsBackground([], 100, 'red')).toBe('none');
    render(<TickChart values={Array.from({ length: 120 }, () => 1)} color="#0a84ff" />);
    const drawn = layers().split('no-repeat, ');
    expect(drawn).toHaveLength(120);
    // The oldest bar at 0.45 opacity, the newest opaque, the last slot's left edge at 119 / 120.
    expect(drawn[0]).toContain(`#0a84ff ${((0.45 + 0.55 / 120) * 100).toFixed(2)}%`);
    expect(drawn[119]).toBe('linear-gradient(#0a84ff, #0a84ff) 99.79% 100% / 0.625% 100.00% no-repeat');
  });

  it('writes the host system without the platform name in front', () => {
    expect(osVersion('macOS 14.5')).toBe('14.5');
    expect(osVersion('macOS')).toBe('-');
    expect(osVersion('Linux (Debian)')).toBe('Linux (Debian)');
    setPlatform('linux');
    expect(osVersion('Linux (Debian GNU/Linux 12 (bookworm))')).toBe('Debian GNU/Linux 12 (bookworm)');
    expect(osVersion('Linux')).toBe('-');
  });
});

describe('row sets', () => {
  const processes = [proc(1, 'a', 0.5, 10 * MB), proc(2, 'b', 0.8, 30 * MB), proc(3, 'c', null, 30 * MB), proc(4, 'd', 0.8, 5 * MB)];

  it('ranks stably, scales against at least 1 and writes the figures', () => {
    expect(busiestRows(processes).map((r) => [r.pid, r.metric, r.share, r.secondary])).toEqual([
      [2, '0.8%', 0.8, '30 MB'],
      [4, '0.8%', 0.8, '5.0 MB'],
      [1, '0.5%', 0.5, '10 MB'],
      [3, '-', 0, '30 MB'],
    ]);
    expect(largestRows(processes).map((r) => [r.pid, r.metric, r.share])).toEqual([
      [2, '30 MB', 1],
      [3, '30 MB', 1],
      [1, '10 MB', 1 / 3],
      [4, '5.0 MB', 1 / 6],
    ]);
    const many = Array.from({ length: 20 }, (_, i) => proc(i + 10, `p${i}`, i, MB));
    expect(busiestRows(many)).toHaveLength(14);
    expect(busiestRows(many)[0].share).toBe(1);
  });

  it('takes names and rights of list rows from the snapshot, scaled over every answered row', () => {
    const list = [usage(2, 'b-helper', { value: 4 }), usage(99, 'gone', { value: 2 }), ...Array.from({ length: 14 }, (_, i) => usage(200 + i, 'x', { value: 1 })), usage(300, 'top', { value: 8 })];
    const rows = energyTableRows(list, byPid(processes));
    expect(rows).toHaveLength(14);
    expect(rows[0]).toEqual({ pid: 2, name: 'b', killable: true, refusal: null, user: 'ann', metric: '4.0', share: 0.5, secondary: null });
    expect(rows[1]).toMatchObject({ name: 'gone', killable: false, refusal: NOT_SAMPLED, user: null, share: 0.25 });
  });
});

const battery = (more: Partial<BatteryStats>): BatteryStats => ({ ...BATTERY, ...more });

describe('power', () => {
  it('splits power and turns the battery row with the flow', () => {
    expect(powerSegments(null, null)).toBeNull();
    expect(powerSegments(6, 2)).toEqual([75, 25]);
    expect(powerSegments(null, -3)).toEqual([0]);
    const out = powerRows(battery({ battery_flow: -5.2, plugged_in: false }))[2];
    expect(out).toEqual({ label: 'Out of the battery', watts: -5.2, color: 'var(--red)', note: 'making up the shortfall' });
    expect(powerRows(battery({ battery_flow: 0 }))[2].label).toBe('Out of the battery');
    expect(powerRows(battery({ battery_flow: 1 }))[2]).toMatchObject({ label: 'Into the battery', color: 'var(--green)', note: 'charging the cell' });
    expect(powerFoot(battery({ voltage: null, amperage: null, temperature: null }))).toBe('Cell at -');
    expect(powerFoot(battery({ voltage: 12.345, amperage: -1.5, temperature: 30.25 }))).toBe('Cell at 12.35 V · -1.50 A · 30.3 °C');
  });

  it('draws the four rows on one scale, null as an empty bar and "-"', () => {
    setPlatform('linux');
    render(<BatterySection battery={battery({ power_in: null, system_load: 5.2, battery_flow: -5.2, adapter_loss: null, plugged_in: true })} rows={[]} measuring={false} onRefresh={noop} {...tables} />);
    const rows = [...document.querySelectorAll('.power-rows > li')];
    expect(rows.map((r) => r.textContent)).toEqual([
      'From the adapter-into the computer',
      'System load5.2 Wwhat the computer is drawing',
      'Out of the battery-5.2 Wmaking up the shortfall',
      'Conversion loss-lost in the adapter',
    ]);
    expect(rows.map((r) => (r.querySelector('.power-track > span') as HTMLElement).style.width)).toEqual(['0%', '100%', '100%', '0%']);
    expect(document.querySelector('.section-actions .section-note')!.textContent).toBe('Energy impact, estimated from processor time and wake-ups');
  });
});

describe('detail sections', () => {
  it.each([
    [{ charging: true }, 'charging'],
    [{ plugged_in: true, fully_charged: true }, 'plugged in, fully charged'],
    [{ plugged_in: true }, 'plugged in, not charging'],
    [{}, 'on battery'],
  ])('labels the battery %o as "%s"', (more, label) => {
    render(<BatterySection battery={battery(more)} rows={null} measuring={false} onRefresh={noop} {...tables} />);
    expect(document.querySelector('.hero-label')!.textContent).toBe(label);
  });

  it('writes missing battery figures as "-" and names the adapter', () => {
    const { rerender } = render(<BatterySection battery={BATTERY} rows={null} measuring={false} onRefresh={noop} {...tables} />);
    expect(facts()).toEqual({ 'Time left': '3h 5m', Health: '92%', Cycles: '312', Temperature: '30.3 °C', Cell: '-11.2 W', Capacity: '3820 / 5000 mAh' });
    expect(document.querySelector('.section-title .section-note')!.textContent).toBe('Running on the battery');
    expect(document.querySelector('.section-actions .section-note')!.textContent).toBe('Energy impact, the same measure Activity Monitor shows');
    const bare = battery({ minutes_remaining: 0, health: null, cycle_count: null, temperature: null, watts: null, current_capacity: 0, adapter_name: 'USB-C', adapter_watts: 0 });
    rerender(<BatterySection battery={bare} rows={null} measuring={false} onRefresh={noop} {...tables} />);
    expect(facts()).toEqual({ 'Time left': 'calculating', Health: '-', Cycles: '-', Temperature: '-', Cell: '-', Capacity: '-' });
    expect(document.querySelector('.section-title .section-note')!.textContent).toBe('USB-C');
    rerender(<BatterySection battery={{ ...bare, adapter_watts: 96 }} rows={null} measuring={false} onRefresh={noop} {...tables} />);
    expect(document.querySelector('.section-title .section-note')!.textContent).toBe('USB-C · rated 96 W');
  });

  it('shows swap as off and the quiet network against its floor with the peak on the axis', () => {
    const s = stats({ memory: { swap_total: 0, swap_used: 0 } });
    const { unmount } = render(<MemorySection memory={s.memory} history={withSample(emptyHistory, s)} age="1S AGO" rows={[]} {...tables} />);
    expect(facts()).toMatchObject({ 'Swap used': 'off', 'Swap size': '-' });
    expect(document.querySelector('.panel-empty')!.textContent).toBe('No processes sampled yet.');
    unmount();
    let h = emptyHistory;
    for (const rx of [100, 2048]) h = withSample(h, stats({ network: { rx_rate: rx, tx_rate: 10 } }));
    render(<NetworkSection network={stats().network} history={h} age="2S AGO" scale={networkScale(h)} rows={[]} {...tables} />);
    expect([...document.querySelectorAll('.tick-axis')].map((a) => a.textContent)).toEqual(['↓ 2.0 KB0', '↑ 2.0 KB0']);
    expect(heights()).toEqual(['1.5%', '12.5%']);
    expect(document.querySelector('.section-note')!.textContent).toBe('Rate over the last 8s, and totals since each process started');
    expect(facts()).toEqual({ Down: '2.0 KB/s', Up: '512 B/s', Received: '5.0 GB', Sent: '1.0 GB' });
    expect(GB).toBeGreaterThan(0);
  });
});
