// Where the power goes: from the adapter, into the system, into or out of the cell, and lost in
// conversion, on one shared scale.
import { formatWatts } from '../shared/format';
import type { BatteryStats } from '../shared/types';
import { platformText } from '../shared/wording';
import { fixed } from './model';

export interface PowerRow {
  label: string;
  watts: number | null;
  color: string;
  note: string;
}

export function powerRows(b: BatteryStats): PowerRow[] {
  const charging = (b.battery_flow ?? 0) > 0;
  return [
    { label: 'From the adapter', watts: b.power_in, color: 'var(--accent)', note: b.plugged_in ? platformText('into the Mac') : 'not plugged in' },
    { label: 'System load', watts: b.system_load, color: 'var(--orange)', note: platformText('what the Mac is drawing') },
    {
      label: charging ? 'Into the battery' : 'Out of the battery',
      watts: b.battery_flow,
      color: charging ? 'var(--green)' : 'var(--red)',
      note: charging ? 'charging the cell' : 'making up the shortfall',
    },
    { label: 'Conversion loss', watts: b.adapter_loss, color: 'var(--faint)', note: 'lost in the adapter' },
  ];
}

export function powerFoot(b: BatteryStats): string {
  let text = `Cell at ${fixed(b.voltage, 2, ' V')}`;
  if (b.amperage !== null) text += ` · ${fixed(b.amperage, 2, ' A')}`;
  if (b.temperature !== null) text += ` · ${fixed(b.temperature, 1, ' °C')}`;
  return text;
}

export function PowerRows({ battery }: { battery: BatteryStats }) {
  const rows = powerRows(battery);
  const scale = Math.max(1, ...rows.map((r) => Math.abs(r.watts ?? 0)));
  return (
    <>
      <ul className="power-rows">
        {rows.map((r) => (
          <li key={r.label}>
            <span className="power-label">{r.label}</span>
            <span className="power-track">
              <span style={{ width: `${(Math.abs(r.watts ?? 0) / scale) * 100}%`, background: r.color }} />
            </span>
            <span className="power-watts" style={{ color: r.color }}>
              {formatWatts(r.watts)}
            </span>
            <span className="power-note">{r.note}</span>
          </li>
        ))}
      </ul>
      <p className="power-foot">{powerFoot(battery)}</p>
    </>
  );
}
