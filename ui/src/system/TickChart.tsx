// A history chart: one bar per value, newest at the right and most opaque. Bars are keyed by
// their sample's number, so a full series that moves on by one adds and drops one bar and leaves
// the others alone. The fade from old to new is one mask over the plot rather than an opacity per
// bar: that would restyle every bar on every sample, and without a GPU each bar with an opacity
// of its own is painted through a layer of its own.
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
  /** The sample number of the first value. */
  start?: number;
}

const Tick = memo(function Tick({ height, color }: { height: number; color: string }) {
  return <div className="tick" style={{ height: `${height}%`, background: color }} />;
});

export function tickHeight(value: number, top: number): number {
  return Math.max(1.5, Math.min(100, (value / top) * 100));
}

function scaleTop(values: readonly number[], max: number | undefined, floor: number): number {
  if (max !== undefined) return Math.max(floor, max);
  let top = floor;
  for (const v of values) if (v > top) top = v;
  return top;
}

export const TickChart = memo(function TickChart(props: TickChartProps) {
  const { values, color, max, height = 56, floor = 1, axis, captions, start = 0 } = props;
  const top = scaleTop(values, max, floor);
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
        <div className="tick-grid" />
        {values.map((v, i) => (
          <Tick key={start + i} height={tickHeight(v, top)} color={color} />
        ))}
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
