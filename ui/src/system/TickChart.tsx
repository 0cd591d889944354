// A history chart: one bar per value, newest at the right and most opaque. The bars are the
// background layers of one box rather than an element each: a sample every second would
// otherwise restyle, lay out and, without a GPU, repaint hundreds of boxes each time. Not an SVG
// path either: without a GPU a changed path repaints the whole window, a changed background only
// its box.
import { memo, type CSSProperties } from 'react';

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

/** The opacity of bar i of n: the oldest at 0.45, the newest opaque. */
export function barOpacity(i: number, n: number): number {
  return 0.45 + (0.55 * (i + 1)) / n;
}

/** The bars as background layers of one box: bar i a block in slot i less a small gap, its
 * height in per cent of the box, anchored at the bottom. */
export function barsBackground(values: readonly number[], top: number, color: string): string {
  const n = values.length;
  if (n === 0) return 'none';
  const width = (n > 1 ? 0.75 : 1) / n;
  return values
    .map((v, i) => {
      // A percentage position places the layer's own point at the box's: left edge at i / n.
      const x = width < 1 ? (i / n / (1 - width)) * 100 : 0;
      const a = barOpacity(i, n);
      const c = a >= 1 ? color : `color-mix(in srgb, ${color} ${(a * 100).toFixed(2)}%, transparent)`;
      return `linear-gradient(${c}, ${c}) ${x.toFixed(2)}% 100% / ${(width * 100).toFixed(3)}% ${tickHeight(v, top).toFixed(2)}% no-repeat`;
    })
    .join(', ');
}

export const TickChart = memo(function TickChart(props: TickChartProps) {
  const { values, color, max, height = 56, floor = 1, axis, captions } = props;
  const bars = barsBackground(values, scaleTop(values, max, floor), color);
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
        <div className="tick-bars" data-bars={values.length} style={{ '--bars': bars } as CSSProperties} />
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
