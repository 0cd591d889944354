// The categories of a scan as concentric rings, largest outside; a ring toggles its category.
import { formatBytes } from './format';
import { categoryLabel, categorySwatch } from './palette';
import { RingArc } from './Ring';
import type { CategoryStat } from './types';

/** What the charts and lists that filter by category are given. */
export interface CategoryFilterProps {
  totals: CategoryStat[];
  active: ReadonlySet<string>;
  onToggle: (key: string) => void;
}

const RING_BOX = 146;
const RING_STROKE = 7;

export function RingChart({ totals, active, onToggle }: CategoryFilterProps) {
  const kept = totals
    .map((t, i) => ({ t, i }))
    .filter(({ t }) => t.bytes > 0)
    .sort((a, b) => b.t.bytes - a.t.bytes || a.i - b.i)
    .map(({ t }) => t);
  const total = kept.reduce((s, t) => s + t.bytes, 0);
  const rings = kept.slice(0, 5);
  if (rings.length === 0 || total === 0) return <p className="panel-empty">No scan yet.</p>;
  const c = RING_BOX / 2;
  return (
    <div className="ring-chart">
      <svg width={RING_BOX} height={RING_BOX} viewBox={`0 0 ${RING_BOX} ${RING_BOX}`}>
        {rings.map((t, i) => {
          // The outermost ring touches the box; each further one is a stroke and a 3 px gap inside.
          const r = RING_BOX / 2 - RING_STROKE / 2 - 1 - 10 * i;
          if (r < 7) return null;
          const dimmed = active.size > 0 && !active.has(t.key);
          return (
            <g key={t.key} className="ring" style={{ opacity: dimmed ? 0.28 : 1 }}>
              <RingArc
                c={c}
                r={r}
                width={RING_STROKE}
                fraction={t.bytes / total}
                minArc={2}
                color={categorySwatch(t.key)}
                className="ring-arc"
                onClick={() => onToggle(t.key)}
              >
                <title>{`${categoryLabel(t.key)}: ${formatBytes(t.bytes)} (${((t.bytes / total) * 100).toFixed(1)}%)`}</title>
              </RingArc>
            </g>
          );
        })}
      </svg>
      <div className="ring-centre">
        <span className="ring-total">{formatBytes(total)}</span>
        <span className="ring-caption">scanned</span>
      </div>
    </div>
  );
}
