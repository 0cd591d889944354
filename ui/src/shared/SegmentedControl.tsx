import type { ReactNode } from 'react';

export interface SegmentOption<T extends string> {
  id: T;
  label: string;
  icon?: (props: { size?: number }) => ReactNode;
}

export interface SegmentedControlProps<T extends string> {
  value: T;
  options: ReadonlyArray<SegmentOption<T>>;
  onChange: (id: T) => void;
  label: string;
  className?: string;
}

export function SegmentedControl<T extends string>({ value, options, onChange, label, className }: SegmentedControlProps<T>) {
  const index = Math.max(0, options.findIndex((o) => o.id === value));
  const count = Math.max(1, options.length);
  return (
    <div role="tablist" aria-label={label} className={className ? `segmented ${className}` : 'segmented'}>
      <span
        className="segmented-thumb"
        style={{ width: `calc((100% - 4px) / ${count})`, transform: `translateX(${index * 100}%)` }}
      />
      {options.map((o) => {
        const on = o.id === value;
        const Glyph = o.icon;
        return (
          <button
            key={o.id}
            type="button"
            role="tab"
            aria-selected={on}
            className={on ? 'segment on' : 'segment'}
            onClick={() => onChange(o.id)}
          >
            {Glyph && <Glyph size={13} />}
            {o.label}
          </button>
        );
      })}
    </div>
  );
}
