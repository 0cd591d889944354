// The five row sets of the process tables. Energy and network rows take their name, owner and
// whether they may be stopped from the snapshot's row of the same process: a process the snapshot
// does not hold is never offered Quit.
import { formatBytes, formatRate } from '../shared/format';
import type { ProcessStats, ProcessUsage } from '../shared/types';
import { fixed } from './model';

export interface TableRow {
  pid: number;
  name: string;
  killable: boolean;
  /** Why it is not offered Quit, when that is known. */
  refusal: string | null;
  user: string | null;
  metric: string;
  /** The main figure against the largest of its set, 0 to 1. */
  share: number;
  secondary: string | null;
}

/** Which process a quit request went to: the id alone would carry over to a reused one. */
export const quitKey = (pid: number, name: string) => `${pid}:${name}`;

const TABLE_ROWS = 14;
export const OVERVIEW_ROWS = 8;

const cpuOf = (p: ProcessStats) => p.cpu ?? 0;

function ranked(processes: readonly ProcessStats[], figure: (p: ProcessStats) => number): ProcessStats[] {
  // Array.prototype.sort is stable, so equal figures keep the snapshot's order.
  return [...processes].sort((a, b) => figure(b) - figure(a)).slice(0, TABLE_ROWS);
}

const scaleOf = (values: number[]) => Math.max(1, ...values);

/** The heaviest processes by `figure`, each row's bar its share of the heaviest. */
function rowsBy(
  processes: readonly ProcessStats[],
  figure: (p: ProcessStats) => number,
  metric: (p: ProcessStats) => string,
  secondary: (p: ProcessStats) => string,
): TableRow[] {
  const top = ranked(processes, figure);
  const scale = scaleOf(top.map(figure));
  return top.map((p) => ({
    pid: p.pid,
    name: p.name,
    killable: p.killable,
    refusal: p.refusal ?? null,
    user: p.user,
    metric: metric(p),
    share: figure(p) / scale,
    secondary: secondary(p),
  }));
}

const cpuText = (p: ProcessStats) => fixed(p.cpu, 1, '%');
const memoryText = (p: ProcessStats) => formatBytes(p.memory);

export const busiestRows = (processes: readonly ProcessStats[]) => rowsBy(processes, cpuOf, cpuText, memoryText);

export const largestRows = (processes: readonly ProcessStats[]) => rowsBy(processes, (p) => p.memory, memoryText, cpuText);

/** A list row whose process the snapshot does not hold: nothing is known to check it against. */
export const NOT_SAMPLED = 'Not among the processes sampled just now, so it is not offered';

export type ByPid = ReadonlyMap<number, ProcessStats>;

export const byPid = (processes: readonly ProcessStats[]): ByPid => new Map(processes.map((p) => [p.pid, p]));

function listRow(u: ProcessUsage, known: ByPid, metric: string, share: number, secondary: string | null): TableRow {
  const p = known.get(u.pid);
  const refusal = p ? (p.refusal ?? null) : NOT_SAMPLED;
  return { pid: u.pid, name: p?.name ?? u.name, killable: p?.killable ?? false, refusal, user: p?.user ?? null, metric, share, secondary };
}

const valueOf = (u: ProcessUsage) => u.value ?? 0;
const rateOf = (u: ProcessUsage) => (u.rx_rate ?? 0) + (u.tx_rate ?? 0);

export function energyTableRows(rows: readonly ProcessUsage[] | null, known: ByPid): TableRow[] {
  if (!rows) return [];
  const scale = scaleOf(rows.map(valueOf));
  return rows.slice(0, TABLE_ROWS).map((u) => listRow(u, known, fixed(u.value, 1), valueOf(u) / scale, null));
}

export function networkTableRows(rows: readonly ProcessUsage[] | null, known: ByPid): TableRow[] {
  if (!rows) return [];
  const scale = scaleOf(rows.map(rateOf));
  return rows
    .slice(0, TABLE_ROWS)
    .map((u) => listRow(u, known, formatRate(rateOf(u)), rateOf(u) / scale, `${formatBytes(u.rx)} ↓ / ${formatBytes(u.tx)} ↑`));
}
