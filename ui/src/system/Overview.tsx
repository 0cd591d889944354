// The overview: six cards, then the processes card across the whole width.
import { memo } from 'react';
import { formatUptime } from '../shared/format';
import { ClockIcon } from '../shared/icons';
import type { DiskStats, SystemStats } from '../shared/types';
import type { ViewId } from '../shared/views';
import { BatteryCard, LoadCard, PowerCard, StorageCard } from './FactCards';
import { MemoryCard, NetworkCard, ProcessorCard } from './LiveCards';
import { MetricCard } from './MetricCard';
import { memoryPercent, sectionColors, skyColor, type ChartHistory, type Section } from './model';
import { ProcessTable, type KillHandler } from './ProcessTable';
import type { TableRow } from './rows';

interface ProcessesProps {
  count: number;
  meta: string;
  rows: readonly TableRow[];
  terminated: ReadonlySet<string>;
  onKill: KillHandler;
  onOpen: (section: Section) => void;
}

const ProcessesCard = memo(function ProcessesCard({ count, meta, rows, terminated, onKill, onOpen }: ProcessesProps) {
  return (
    <MetricCard icon={<ClockIcon size={15} />} label="Processes" value={String(count)} unit=" ranked" meta={meta} color={skyColor} wide>
      <ProcessTable rows={rows} metricLabel="CPU" secondaryLabel="Memory" color={sectionColors.cpu} terminated={terminated} onKill={onKill} emptyText="No processes sampled yet." />
      <button type="button" className="comp-more" onClick={() => onOpen('cpu')}>
        See all processes and per-core load ›
      </button>
    </MetricCard>
  );
});

export interface OverviewProps {
  stats: SystemStats;
  history: ChartHistory;
  age: string;
  scale: number;
  disk: DiskStats | null;
  rows: readonly TableRow[];
  terminated: ReadonlySet<string>;
  onKill: KillHandler;
  onOpen: (section: Section) => void;
  onTab: (id: ViewId) => void;
}

export function Overview({ stats, history, age, scale, disk, rows, terminated, onKill, onOpen, onTab }: OverviewProps) {
  const { cpu, memory, network, battery, host } = stats;
  const [one, five, fifteen] = cpu.load_avg;
  // The processes card sits below the grid, not in it: a grid item across every column keeps the
  // columns no card takes, and the cards would stop short of the right edge.
  return (
    <div className="comp-overview">
      <div className="comp-grid">
        <ProcessorCard cpu={cpu} history={history} age={age} onOpen={onOpen} />
        <MemoryCard memory={memory} percent={memoryPercent(stats)} history={history} age={age} onOpen={onOpen} />
        <NetworkCard rxRate={network.rx_rate} txRate={network.tx_rate} scale={scale} history={history} age={age} onOpen={onOpen} />
        {battery ? <BatteryCard battery={battery} onOpen={onOpen} /> : <PowerCard />}
        <LoadCard one={one} five={five} fifteen={fifteen} onOpen={onOpen} />
        {disk && <StorageCard disk={disk} onTab={onTab} />}
      </div>
      <ProcessesCard
        count={stats.processes.length}
        meta={`${formatUptime(host.uptime)} up · ${host.arch} · ${host.kernel}`}
        rows={rows}
        terminated={terminated}
        onKill={onKill}
        onOpen={onOpen}
      />
    </div>
  );
}
