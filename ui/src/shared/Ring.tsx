// The drawing the gauges and ring charts share: a track ring and, over it, an arc that starts at
// the top and runs clockwise.
import type { ReactNode } from 'react';

export interface RingArcProps {
  /** Centre (both coordinates), radius and stroke width. */
  c: number;
  r: number;
  width: number;
  /** The share of the circle the arc covers (held to 0..1), and the shortest arc drawn. */
  fraction: number;
  minArc?: number;
  color: string;
  className?: string;
  onClick?: () => void;
  children?: ReactNode;
}

export function RingArc({ c, r, width, fraction, minArc = 0, color, className, onClick, children }: RingArcProps) {
  const circumference = 2 * Math.PI * r;
  const arc = Math.max(minArc, Math.min(1, Math.max(0, fraction)) * circumference);
  return (
    <>
      <circle cx={c} cy={c} r={r} fill="none" stroke="var(--track)" strokeWidth={width} />
      <circle
        className={className}
        cx={c}
        cy={c}
        r={r}
        fill="none"
        stroke={color}
        strokeWidth={width}
        strokeLinecap="round"
        strokeDasharray={`${arc} ${circumference}`}
        transform={`rotate(-90 ${c} ${c})`}
        onClick={onClick}
      >
        {children}
      </circle>
    </>
  );
}
