// Every category with its share of the scan; ticking one filters the stage to it.
import { formatBytes } from '../shared/format';
import { categoryIcons } from '../shared/icons';
import { categoryKeys, categoryLabel, categorySwatch } from '../shared/palette';
import type { CategoryFilterProps } from '../shared/RingChart';

export function categoryShare(bytes: number, sum: number): string {
  if (bytes <= 0) return '';
  const share = sum > 0 ? (bytes / sum) * 100 : 0;
  if (share < 0.5) return '<1%';
  return `${Math.round(share)}%`;
}

export function CategoryList({ totals, active, onToggle }: CategoryFilterProps) {
  const sum = totals.reduce((s, t) => s + t.bytes, 0);
  return (
    <div className="cat-list">
      {categoryKeys.map((key) => {
        const bytes = totals.find((t) => t.key === key)?.bytes ?? 0;
        const Glyph = categoryIcons[key];
        const swatch = categorySwatch(key);
        const muted = bytes === 0;
        return (
          <label key={key} className={muted ? 'cat-row muted' : 'cat-row'} style={{ ['--swatch' as string]: swatch }}>
            <input type="checkbox" checked={active.has(key)} disabled={muted} onChange={() => onToggle(key)} />
            <span className="cat-check" />
            <span className="cat-icon" style={{ color: swatch }}>
              <Glyph size={14} />
            </span>
            <span className="cat-label">{categoryLabel(key)}</span>
            <span className="cat-share">{categoryShare(bytes, sum)}</span>
            <span className="cat-bytes">{formatBytes(bytes)}</span>
          </label>
        );
      })}
    </div>
  );
}
