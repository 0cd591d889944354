// The open section, drawn from the snapshot, the series and the lists the view holds.
import type { SystemStats } from '../shared/types';
import { BatterySection, NetworkSection } from './FlowSections';
import { CpuSection, MemorySection } from './MachineSections';
import type { ChartHistory, Section } from './model';
import type { KillHandler } from './ProcessTable';
import type { TableRow } from './rows';

export interface DetailProps {
  section: Section;
  stats: SystemStats;
  history: ChartHistory;
  age: string;
  scale: number;
  rows: { busiest: readonly TableRow[]; largest: readonly TableRow[]; energy: readonly TableRow[] | null; network: readonly TableRow[] | null };
  terminated: ReadonlySet<string>;
  onKill: KillHandler;
  measuringEnergy: boolean;
  onRefreshEnergy: () => void;
}

export function Detail({ section, stats, history, age, scale, rows, terminated, onKill, measuringEnergy, onRefreshEnergy }: DetailProps) {
  const tables = { terminated, onKill };
  let body = null;
  if (section === 'cpu') body = <CpuSection cpu={stats.cpu} history={history} age={age} rows={rows.busiest} {...tables} />;
  else if (section === 'memory') body = <MemorySection memory={stats.memory} history={history} age={age} rows={rows.largest} {...tables} />;
  else if (section === 'network') {
    body = <NetworkSection network={stats.network} history={history} age={age} scale={scale} rows={rows.network} {...tables} />;
  } else if (stats.battery) {
    body = <BatterySection battery={stats.battery} rows={rows.energy} measuring={measuringEnergy} onRefresh={onRefreshEnergy} {...tables} />;
  }
  return <div className="detail">{body}</div>;
}
