// The network and battery detail sections, with their per-process lists.
import { formatBytes, formatMinutes, formatRate, formatWatts, batteryColor } from '../shared/format';
import type { BatteryStats, NetworkStats } from '../shared/types';
import { platformText, wording } from '../shared/wording';
import { BatteryGauge } from './Battery';
import { HeroPanel, SectionTitle } from './HeroPanel';
import type { TableChoice } from './MachineSections';
import { energyRefreshMs, fixed, networkFloor, networkRefreshMs, percentOf, sectionColors, uploadColor, type ChartHistory } from './model';
import { PowerRows } from './PowerRows';
import { ProcessTable } from './ProcessTable';
import type { TableRow } from './rows';
import { TickChart } from './TickChart';

// Where the Mac texts name the programs that measure there, Linux names what it reads itself.
const NETWORK_WAIT = ' Reading per-process traffic… `nettop` waits out its own sampling window, so the first reading takes about five seconds.';
const ENERGY_WAIT = ' Measuring energy impact… This samples the whole system twice, so it takes a few seconds. It then refreshes every ';
const energyNote = () => platformText(`, the same measure ${wording.processViewer} shows`);

function Waiting({ text }: { text: string }) {
  return (
    <p className="panel-empty">
      <span className="spinner small" />
      {text}
    </p>
  );
}

interface NetworkProps extends TableChoice {
  network: NetworkStats;
  history: ChartHistory;
  age: string;
  scale: number;
  rows: readonly TableRow[] | null;
}

export function NetworkSection({ network, history, age, scale, rows, terminated, onKill }: NetworkProps) {
  return (
    <>
      <HeroPanel
        color={sectionColors.network}
        value={formatRate(network.rx_rate)}
        label="down right now"
        facts={[
          ['Down', formatRate(network.rx_rate)],
          ['Up', formatRate(network.tx_rate)],
          ['Received', formatBytes(network.rx_total)],
          ['Sent', formatBytes(network.tx_total)],
        ]}
      >
        <TickChart values={history.rx} color={sectionColors.network} max={scale} height={62} axis={[`↓ ${formatBytes(scale)}`, '', '0']} floor={networkFloor} />
        <TickChart values={history.tx} color={uploadColor} max={scale} height={62} axis={[`↑ ${formatBytes(scale)}`, '', '0']} captions={[age, 'NOW']} floor={networkFloor} />
      </HeroPanel>
      <SectionTitle title="By process">
        <span className="section-note">{`Rate over the last ${networkRefreshMs / 1000}s, and totals since each process started`}</span>
      </SectionTitle>
      {rows === null ? (
        <Waiting text={platformText(NETWORK_WAIT)} />
      ) : (
        <ProcessTable rows={rows} metricLabel="Rate" secondaryLabel="Total" color={sectionColors.network} terminated={terminated} onKill={onKill} emptyText="Nothing is using the network right now." />
      )}
    </>
  );
}

function chargeLabel(b: BatteryStats): string {
  if (b.charging) return 'charging';
  if (b.plugged_in) return b.fully_charged ? 'plugged in, fully charged' : 'plugged in, not charging';
  return 'on battery';
}

function adapterNote(b: BatteryStats): string {
  if (!b.adapter_name) return 'Running on the battery';
  return b.adapter_watts ? `${b.adapter_name} · rated ${b.adapter_watts} W` : b.adapter_name;
}

interface BatteryProps extends TableChoice {
  battery: BatteryStats;
  rows: readonly TableRow[] | null;
  measuring: boolean;
  onRefresh: () => void;
}

export function BatterySection({ battery: b, rows, measuring, onRefresh, terminated, onKill }: BatteryProps) {
  const color = batteryColor(percentOf(b.percent));
  const capacity = b.current_capacity && b.design_capacity ? `${b.current_capacity} / ${b.design_capacity} mAh` : '-';
  return (
    <>
      <HeroPanel
        color={color}
        value={fixed(b.percent, 0, '%')}
        label={chargeLabel(b)}
        facts={[
          ['Time left', b.minutes_remaining ? formatMinutes(b.minutes_remaining) : 'calculating'],
          ['Health', fixed(b.health, 0, '%')],
          ['Cycles', fixed(b.cycle_count, 0)],
          ['Temperature', fixed(b.temperature, 1, ' °C')],
          ['Cell', formatWatts(b.watts, true)],
          ['Capacity', capacity],
        ]}
      >
        <BatteryGauge percent={b.percent} big />
      </HeroPanel>
      <SectionTitle title="Power">
        <span className="section-note">{adapterNote(b)}</span>
      </SectionTitle>
      <PowerRows battery={b} />
      <SectionTitle title="What's draining the battery">
        <span className="section-actions">
          <span className="section-note">{wording.energyLabel + energyNote()}</span>
          <button type="button" className="link-btn" disabled={measuring} onClick={onRefresh}>
            {measuring ? 'Measuring…' : 'Refresh'}
          </button>
        </span>
      </SectionTitle>
      {rows === null ? (
        <Waiting text={`${platformText(ENERGY_WAIT)}${energyRefreshMs / 1000}s.`} />
      ) : (
        <ProcessTable rows={rows} metricLabel="Impact" color={sectionColors.battery} terminated={terminated} onKill={onKill} emptyText="Nothing is drawing meaningful power." />
      )}
    </>
  );
}
