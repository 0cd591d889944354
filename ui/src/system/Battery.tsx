// The battery's gauge and the thin bar that splits the power between the system and the cell.
import { memo } from 'react';
import { batteryColor } from '../shared/format';
import type { BatteryStats } from '../shared/types';
import { percentOf } from './model';

export function BatteryGauge({ percent, big }: { percent: number | null; big?: boolean }) {
  const p = percentOf(percent);
  return (
    <div className={big ? 'battery-shell big' : 'battery-shell'}>
      <div className="battery-fill" style={{ width: `${Math.min(100, Math.max(0, p))}%`, background: batteryColor(p) }} />
    </div>
  );
}

/** The segments' widths in per cent: the system load, then what charges the cell (when it charges). */
export function powerSegments(systemLoad: number | null, batteryFlow: number | null): number[] | null {
  if (systemLoad === null && batteryFlow === null) return null;
  const s = systemLoad ?? 0;
  const f = batteryFlow ?? 0;
  const whole = Math.max(0.1, s + Math.max(0, f));
  const out = [(s / whole) * 100];
  if (f > 0) out.push((f / whole) * 100);
  return out;
}

type SplitProps = { battery: Pick<BatteryStats, 'system_load' | 'battery_flow'> };

export const PowerSplit = memo(function PowerSplit({ battery }: SplitProps) {
  const segments = powerSegments(battery.system_load, battery.battery_flow);
  if (!segments) return null;
  return (
    <div className="power-split" title="System load vs battery charging">
      {segments.map((width, i) => (
        <span
          key={i}
          className="power-seg"
          style={{ width: `${width}%`, background: i === 0 ? 'var(--orange)' : 'var(--green)' }}
        />
      ))}
    </div>
  );
}, (a: SplitProps, b: SplitProps) => a.battery.system_load === b.battery.system_load && a.battery.battery_flow === b.battery.battery_flow);
