import { categoryLegend } from '../shared/palette';

/** One button per category under the stage; each toggles its category in the filter. */
export function Legend({ active, onToggle }: { active: ReadonlySet<string>; onToggle: (key: string) => void }) {
  return (
    <footer className="legend">
      {categoryLegend.map((c) => (
        <button
          key={c.key}
          type="button"
          className={active.has(c.key) ? 'on' : undefined}
          title={`Filter to ${c.label}`}
          onClick={() => onToggle(c.key)}
        >
          <span className="swatch" style={{ background: c.swatch }} />
          {c.label}
        </button>
      ))}
    </footer>
  );
}
