// The system view's constants and the pure pieces of what it shows: the series, the scales and
// the figures written with a fixed number of decimals.
import { orDash } from '../shared/format';
import type { SystemStats } from '../shared/types';
import { platformText } from '../shared/wording';

export const sampleIntervalMs = 1000;
export const historyLength = 120;
export const energyRefreshMs = 30000;
export const networkRefreshMs = 8000;

export type Section = 'cpu' | 'memory' | 'network' | 'battery';
export const sections: readonly Section[] = ['cpu', 'memory', 'network', 'battery'];

export const sectionColors: Readonly<Record<Section, string>> = {
  cpu: '#0a84ff',
  memory: '#bf5af2',
  network: '#30d158',
  battery: '#ffd60a',
};

export const sectionTitles: Readonly<Record<Section, string>> = {
  cpu: 'Processor',
  memory: 'Memory',
  network: 'Network',
  battery: 'Battery & Energy',
};

export const uploadColor = '#ff9f0a';
export const skyColor = '#64d2ff';
export const storageColor = '#5e5ce6';
export const noBatteryColor = '#30d158';
/** The network charts' scale never tops out below this many bytes per second. */
export const networkFloor = 16384;

export interface ChartHistory {
  /** Samples taken so far; the first value of each series is sample number count - length. */
  count: number;
  cpu: readonly number[];
  memory: readonly number[];
  rx: readonly number[];
  tx: readonly number[];
}

export const emptyHistory: ChartHistory = { count: 0, cpu: [], memory: [], rx: [], tx: [] };

/** A value with `decimals` digits after the point, then `suffix`; "-" for a missing reading. */
export function fixed(value: number | null | undefined, decimals: number, suffix = ''): string {
  return orDash(value, (v) => `${v.toFixed(decimals)}${suffix}`);
}

const finiteOr0 = (n: number | null | undefined) => (typeof n === 'number' && Number.isFinite(n) ? n : 0);

export function memoryPercent(stats: SystemStats | null): number {
  if (!stats || !stats.memory.total) return 0;
  return (stats.memory.used / stats.memory.total) * 100;
}

function appended(series: readonly number[], value: number): number[] {
  const next = [...series, value];
  return next.length > historyLength ? next.slice(next.length - historyLength) : next;
}

/** The history with one snapshot's values added at the end of each series. */
export function withSample(history: ChartHistory, stats: SystemStats): ChartHistory {
  return {
    count: history.count + 1,
    cpu: appended(history.cpu, finiteOr0(stats.cpu.usage)),
    memory: appended(history.memory, memoryPercent(stats)),
    rx: appended(history.rx, finiteOr0(stats.network.rx_rate)),
    tx: appended(history.tx, finiteOr0(stats.network.tx_rate)),
  };
}

/** The network scale p: the largest rate of both series, at least 1. */
export function networkScale(history: ChartHistory): number {
  let p = 1;
  for (const v of history.rx) if (v > p) p = v;
  for (const v of history.tx) if (v > p) p = v;
  return p;
}

/** The host's system name without the platform's own name in front ("macOS 14.5" gives "14.5"). */
export function osVersion(os: string): string {
  const name = platformText('macOS');
  let rest = os.startsWith(name) ? os.slice(name.length).trimStart() : os;
  // The Linux release comes in brackets after the kernel's name: "Linux (Debian GNU/Linux 12)".
  const bracketed = /^\((.*)\)$/.exec(rest);
  if (bracketed && name !== 'macOS') rest = bracketed[1];
  return rest === '' ? '-' : rest;
}

/** A battery percent as a number to draw with; a missing one draws empty. */
export const percentOf = (p: number | null | undefined) => finiteOr0(p);

/** Whether two records hold the same values, one level deep (snapshots arrive as new objects). */
export function sameFields<T extends object>(a: T, b: T): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof T)[];
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => Object.is(a[k], b[k]));
}
