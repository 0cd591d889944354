// The overview's cards without history charts: battery (or power), load average and storage.
import { memo } from 'react';
import { formatBytes, formatMinutes, formatWatts, batteryColor } from '../shared/format';
import { BatteryIcon, DiskIcon, PulseIcon } from '../shared/icons';
import type { BatteryStats, DiskStats } from '../shared/types';
import type { ViewId } from '../shared/views';
import { BatteryGauge, PowerSplit } from './Battery';
import { CardFacts, MetricCard } from './MetricCard';
import { fixed, noBatteryColor, percentOf, sameFields, skyColor, storageColor, type Section } from './model';

type Open = (section: Section) => void;

function batteryMeta(b: BatteryStats): string | undefined {
  if (b.minutes_remaining) return `${formatMinutes(b.minutes_remaining)} ${b.charging ? 'to full' : 'left'}`;
  if (b.plugged_in) return 'plugged in';
  return undefined;
}

function BatteryCardBody({ battery: b, onOpen }: { battery: BatteryStats; onOpen: Open }) {
  const color = batteryColor(percentOf(b.percent));
  return (
    <MetricCard
      icon={<BatteryIcon size={15} />}
      label={b.charging ? 'Charging' : 'Battery'}
      value={fixed(b.percent, 0)}
      unit="%"
      meta={batteryMeta(b)}
      color={color}
      onOpen={() => onOpen('battery')}
      openLabel="Open battery and energy detail"
    >
      <BatteryGauge percent={b.percent} />
      <PowerSplit battery={b} />
      <CardFacts
        facts={[
          ['Health', fixed(b.health, 0, '%')],
          ['Cycles', fixed(b.cycle_count, 0)],
          [b.charging ? 'Charging at' : 'Draw', formatWatts(b.watts, true)],
        ]}
      />
    </MetricCard>
  );
}

type BatteryProps = { battery: BatteryStats; onOpen: Open };
export const BatteryCard = memo(BatteryCardBody, (a: BatteryProps, b: BatteryProps) => a.onOpen === b.onOpen && sameFields(a.battery, b.battery));

export const PowerCard = memo(function PowerCard() {
  return <MetricCard icon={<BatteryIcon size={15} />} label="Power" value="AC" meta="no battery" color={noBatteryColor} />;
});

interface LoadProps {
  one: number | null;
  five: number | null;
  fifteen: number | null;
  onOpen: Open;
}

export const LoadCard = memo(function LoadCard({ one, five, fifteen, onOpen }: LoadProps) {
  return (
    <MetricCard
      icon={<PulseIcon size={15} />}
      label="Load average"
      value={fixed(one, 2)}
      meta={`${fixed(five, 2)} · ${fixed(fifteen, 2)}`}
      color={skyColor}
      onOpen={() => onOpen('cpu')}
      openLabel="Open processor detail"
    >
      <CardFacts
        wide
        facts={[
          ['1 min', fixed(one, 2)],
          ['5 min', fixed(five, 2)],
          ['15 min', fixed(fifteen, 2)],
        ]}
      />
    </MetricCard>
  );
});

export const StorageCard = memo(function StorageCard({ disk, onTab }: { disk: DiskStats; onTab: (id: ViewId) => void }) {
  const share = disk.total > 0 ? disk.used / disk.total : 0;
  const color = share >= 0.9 ? 'var(--red)' : storageColor;
  return (
    <MetricCard
      icon={<DiskIcon size={15} />}
      label="Storage"
      value={(share * 100).toFixed(0)}
      unit="%"
      meta={`${formatBytes(disk.available)} free`}
      color={color}
      onOpen={() => onTab('storage')}
      openLabel="Open the storage map"
    >
      <div className="comp-bar">
        <div style={{ width: `${Math.min(100, share * 100)}%`, background: color }} />
      </div>
      <CardFacts
        facts={[
          ['Used', formatBytes(disk.used)],
          ['Capacity', formatBytes(disk.total)],
          ['Volume', disk.name],
        ]}
      />
    </MetricCard>
  );
});
