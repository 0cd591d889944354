// How full a volume is: a ring with the used share in its middle and the figures beside it, and
// a bar under it, both coloured by how full it is.
import { formatBytes } from './format';
import { RingArc } from './Ring';
import type { DiskStats } from './types';

export function usageColor(fraction: number): string {
  if (fraction >= 0.9) return 'var(--red)';
  if (fraction >= 0.75) return 'var(--orange)';
  return 'var(--accent)';
}

const usedFraction = (disk: DiskStats) => (disk.total > 0 ? disk.used / disk.total : 0);

const GAUGE = 78;
const GAUGE_STROKE = 8;

export function DiskGauge({ disk }: { disk: DiskStats }) {
  const fraction = usedFraction(disk);
  const color = usageColor(fraction);
  return (
    <div className="disk-gauge">
      <div className="gauge-ring">
        <svg width={GAUGE} height={GAUGE} viewBox={`0 0 ${GAUGE} ${GAUGE}`}>
          <RingArc c={GAUGE / 2} r={(GAUGE - GAUGE_STROKE) / 2} width={GAUGE_STROKE} fraction={fraction} color={color} className="gauge-arc" />
        </svg>
        <div className="gauge-centre">
          <span className="gauge-pct" style={{ color }}>{`${Math.round(fraction * 100)}%`}</span>
          <span className="gauge-caption">used</span>
        </div>
      </div>
      <div className="gauge-rows">
        <div>
          <span>Total</span>
          <span>{formatBytes(disk.total)}</span>
        </div>
        <div>
          <span>Used</span>
          <span style={{ color }}>{formatBytes(disk.used)}</span>
        </div>
        <div>
          <span>Free</span>
          <span style={{ color: 'var(--green)' }}>{formatBytes(disk.available)}</span>
        </div>
      </div>
    </div>
  );
}

export function CapacityBar({ disk }: { disk: DiskStats }) {
  const fraction = usedFraction(disk);
  return (
    <div className="capacity-bar">
      <div
        className="capacity-fill"
        style={{ width: `${Math.min(100, Math.max(0, fraction * 100))}%`, background: usageColor(fraction) }}
      />
    </div>
  );
}
