// A history chart: one bar per value, newest at the right and most opaque. The bars are one SVG
// path filled with one gradient rather than an element each: a sample every second would
// otherwise restyle, lay out and, without a GPU, repaint hundreds of boxes each time.
import { memo, useId, type CSSProperties } from 'react';

export interface TickChartProps {
  values: readonly number[];
  color: string;
  max?: number;
  /** Pixels; 56 when not given. */
  height?: number;
  /** The lowest top of the scale; 1 when not given. */
  floor?: number;
  /** Top, middle and bottom labels. */
  axis?: readonly [string, string, string];
  /** Left and right labels under the plot. */
  captions?: readonly [string, string];
}

export function tickHeight(value: number, top: number): number {
  return Math.max(1.5, Math.min(100, (value / top) * 100));
}

function scaleTop(values: readonly number[], max: number | undefined, floor: number): number {
  if (max !== undefined) return Math.max(floor, max);
  let top = floor;
  for (const v of values) if (v > top) top = v;
  return top;
}

/** The bars as one path in a box `n` wide and 100 high: bar i fills slot i less a small gap. */
export function barsPath(values: readonly number[], top: number): string {
  const gap = values.length > 1 ? 0.25 : 0;
  const w = (1 - gap).toFixed(2);
  return values
    .map((v, i) => `M${i} ${(100 - tickHeight(v, top)).toFixed(2)}h${w}V100H${i}z`)
    .join('');
}

export const TickChart = memo(function TickChart(props: TickChartProps) {
  const { values, color, max, height = 56, floor = 1, axis, captions } = props;
  const fade = `tick-fade${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  const n = Math.max(1, values.length);
  return (
    <div className="tick-chart" style={{ '--tick-h': `${height}px` } as CSSProperties}>
      {axis && (
        <div className="tick-axis">
          <span>{axis[0]}</span>
          <span>{axis[1]}</span>
          <span>{axis[2]}</span>
        </div>
      )}
      <div className="tick-plot">
        <svg className="tick-bars" viewBox={`0 0 ${n} 100`} preserveAspectRatio="none" data-bars={values.length}>
          <defs>
            {/* The oldest bar at 0.45 opacity, the newest opaque. */}
            <linearGradient id={fade} gradientUnits="userSpaceOnUse" x1="0" x2={n} y1="0" y2="0">
              <stop offset="0" stopColor={color} stopOpacity={0.45 + 0.55 / n} />
              <stop offset="1" stopColor={color} />
            </linearGradient>
          </defs>
          <path className="tick" d={barsPath(values, scaleTop(values, max, floor))} fill={`url(#${fade})`} />
        </svg>
        <div className="tick-grid" />
      </div>
      {captions && (
        <div className="tick-captions">
          <span>{captions[0]}</span>
          <span>{captions[1]}</span>
        </div>
      )}
    </div>
  );
});
