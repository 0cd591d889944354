// The overview's three cards with history charts: processor, memory and network.
import { memo } from 'react';
import { formatBytes, formatRate } from '../shared/format';
import { ChipIcon, MemoryIcon, WifiIcon } from '../shared/icons';
import type { CpuStats, MemoryStats } from '../shared/types';
import { CardFacts, MetricCard } from './MetricCard';
import { fixed, networkFloor, sectionColors, uploadColor, type ChartHistory, type Section } from './model';
import { TickChart } from './TickChart';

const PERCENT_AXIS = ['100', '50', '0'] as const;
const NETWORK_DOWN_AXIS = ['', '↓', ''] as const;
const NETWORK_UP_AXIS = ['', '↑', ''] as const;

interface ChartProps {
  history: ChartHistory;
  /** The left caption under the charts. */
  age: string;
  onOpen: (section: Section) => void;
}

const captionsOf = (age: string) => [age, 'NOW'] as const;

export function CoreStrip({ perCore }: { perCore: readonly (number | null)[] }) {
  return (
    <div className="core-strip">
      {perCore.map((v, i) => (
        <div key={i} title={`Core ${i + 1}: ${fixed(v, 0, '%')}`}>
          <div style={{ height: `${Math.max(3, v ?? 0)}%`, background: sectionColors.cpu }} />
        </div>
      ))}
    </div>
  );
}

export const ProcessorCard = memo(function ProcessorCard({ cpu, history, age, onOpen }: ChartProps & { cpu: CpuStats }) {
  return (
    <MetricCard
      icon={<ChipIcon size={15} />}
      label="Processor"
      value={fixed(cpu.usage, 0)}
      unit="%"
      meta={`${cpu.core_count} cores`}
      color={sectionColors.cpu}
      onOpen={() => onOpen('cpu')}
      openLabel="Open processor detail"
    >
      <TickChart values={history.cpu} color={sectionColors.cpu} max={100} height={66} axis={PERCENT_AXIS} captions={captionsOf(age)} />
      <CoreStrip perCore={cpu.per_core} />
    </MetricCard>
  );
});

export const MemoryCard = memo(function MemoryCard({ memory, percent, history, age, onOpen }: ChartProps & { memory: MemoryStats; percent: number }) {
  return (
    <MetricCard
      icon={<MemoryIcon size={15} />}
      label="Memory"
      value={fixed(percent, 0)}
      unit="%"
      meta={`${formatBytes(memory.used)} of ${formatBytes(memory.total)}`}
      color={sectionColors.memory}
      onOpen={() => onOpen('memory')}
      openLabel="Open memory detail"
    >
      <TickChart values={history.memory} color={sectionColors.memory} max={100} height={66} axis={PERCENT_AXIS} captions={captionsOf(age)} />
      <CardFacts
        facts={[
          ['Free', formatBytes(memory.available)],
          ['Swap', memory.swap_total !== 0 ? formatBytes(memory.swap_used) : 'off'],
        ]}
      />
    </MetricCard>
  );
});

interface NetworkCardProps extends ChartProps {
  rxRate: number;
  txRate: number;
  scale: number;
}

export const NetworkCard = memo(function NetworkCard({ rxRate, txRate, scale, history, age, onOpen }: NetworkCardProps) {
  return (
    <MetricCard
      icon={<WifiIcon size={15} />}
      label="Network"
      value={formatBytes(rxRate)}
      unit="/s"
      meta={<span className="up">{`↑ ${formatRate(txRate)}`}</span>}
      metaText={`↑ ${formatRate(txRate)}`}
      color={sectionColors.network}
      onOpen={() => onOpen('network')}
      openLabel="Open network detail"
    >
      <TickChart values={history.rx} color={sectionColors.network} max={scale} height={40} axis={NETWORK_DOWN_AXIS} floor={networkFloor} />
      <TickChart values={history.tx} color={uploadColor} max={scale} height={40} axis={NETWORK_UP_AXIS} captions={captionsOf(age)} floor={networkFloor} />
    </MetricCard>
  );
});
