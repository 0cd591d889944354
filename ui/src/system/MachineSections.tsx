// The processor and memory detail sections.
import { formatBytes } from '../shared/format';
import type { CpuStats, MemoryStats } from '../shared/types';
import { platformText, wording } from '../shared/wording';
import { HeroPanel, SectionTitle } from './HeroPanel';
import { fixed, sectionColors, type ChartHistory } from './model';
import { ProcessTable, type KillHandler } from './ProcessTable';
import type { TableRow } from './rows';
import { TickChart } from './TickChart';

const DETAIL_AXIS = ['100%', '50%', '0'] as const;

export interface TableChoice {
  terminated: ReadonlySet<string>;
  onKill: KillHandler;
}

interface Charted extends TableChoice {
  history: ChartHistory;
  age: string;
  rows: readonly TableRow[];
}

const QUIT_NOTE = 'Quit is offered only where macOS will allow it';

export function CoreGrid({ perCore }: { perCore: readonly (number | null)[] }) {
  return (
    <div className="core-grid">
      {perCore.map((v, i) => (
        <div key={i} className="core" title={`Core ${i + 1}: ${fixed(v, 0, '%')}`}>
          <div className="core-track">
            <div style={{ height: `${Math.min(100, Math.max(0, v ?? 0))}%` }} />
          </div>
          <span className="core-label">{i + 1}</span>
        </div>
      ))}
    </div>
  );
}

export function CpuSection({ cpu, history, age, rows, terminated, onKill }: Charted & { cpu: CpuStats }) {
  const [l1, l5, l15] = cpu.load_avg;
  return (
    <>
      <HeroPanel
        color={sectionColors.cpu}
        value={fixed(cpu.usage, 1, '%')}
        label="across all cores"
        facts={[
          ['Load 1m', fixed(l1, 2)],
          ['Load 5m', fixed(l5, 2)],
          ['Load 15m', fixed(l15, 2)],
          ['Cores', String(cpu.core_count)],
          [wording.processorLabel, cpu.brand],
        ]}
      >
        <TickChart values={history.cpu} color={sectionColors.cpu} max={100} height={104} axis={DETAIL_AXIS} captions={[age, 'NOW']} />
      </HeroPanel>
      <SectionTitle title="Per core" />
      <CoreGrid perCore={cpu.per_core} />
      <SectionTitle title="Busiest processes">
        <span className="section-note">{platformText(QUIT_NOTE)}</span>
      </SectionTitle>
      <ProcessTable rows={rows} metricLabel="CPU" secondaryLabel="Memory" color={sectionColors.cpu} terminated={terminated} onKill={onKill} emptyText="No processes sampled yet." />
    </>
  );
}

export function MemorySection({ memory, history, age, rows, terminated, onKill }: Charted & { memory: MemoryStats }) {
  const swapOn = memory.swap_total !== 0;
  return (
    <>
      <HeroPanel
        color={sectionColors.memory}
        value={formatBytes(memory.used)}
        label={`of ${formatBytes(memory.total)} installed`}
        facts={[
          ['Used', formatBytes(memory.used)],
          ['Available', formatBytes(memory.available)],
          ['Swap used', swapOn ? formatBytes(memory.swap_used) : 'off'],
          ['Swap size', swapOn ? formatBytes(memory.swap_total) : '-'],
        ]}
      >
        <TickChart values={history.memory} color={sectionColors.memory} max={100} height={104} axis={DETAIL_AXIS} captions={[age, 'NOW']} />
      </HeroPanel>
      <SectionTitle title="Largest processes">
        <span className="section-note">{platformText(QUIT_NOTE)}</span>
      </SectionTitle>
      <ProcessTable rows={rows} metricLabel="Memory" secondaryLabel="CPU" color={sectionColors.memory} terminated={terminated} onKill={onKill} emptyText="No processes sampled yet." />
    </>
  );
}
