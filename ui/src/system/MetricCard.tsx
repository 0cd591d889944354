// An overview card: a head of icon, value, label and meta, and what the card holds below it.
// A card that opens something is a button.
import type { ReactNode } from 'react';

export interface MetricCardProps {
  icon: ReactNode;
  label: string;
  value: string;
  unit?: string;
  meta?: ReactNode;
  /** The meta's whole text, shown on hover where the card cuts it short; a text meta is its own. */
  metaText?: string;
  color: string;
  onOpen?: () => void;
  openLabel?: string;
  wide?: boolean;
  children?: ReactNode;
}

export function MetricCard({ icon, label, value, unit, meta, metaText, color, onOpen, openLabel, wide, children }: MetricCardProps) {
  const className = `comp${onOpen ? ' clickable' : ''}${wide ? ' wide' : ''}`;
  const head = (
    <div className="comp-head">
      <span className="comp-icon" style={{ color }}>
        {icon}
      </span>
      <span className="comp-value" style={{ color }}>
        {value}
        {unit !== undefined && <span className="comp-unit">{unit}</span>}
      </span>
      <span className="comp-label" title={label}>{label}</span>
      {meta !== undefined && meta !== null && meta !== '' && <span className="comp-meta" title={metaText ?? (typeof meta === 'string' ? meta : undefined)}>{meta}</span>}
      {onOpen && (
        <span className="comp-chevron" aria-hidden="true">
          ›
        </span>
      )}
    </div>
  );
  if (onOpen) {
    return (
      <button type="button" className={className} aria-label={openLabel ?? label} onClick={onOpen}>
        {head}
        {children}
      </button>
    );
  }
  return (
    <div className={className}>
      {head}
      {children}
    </div>
  );
}

/** The label and value pairs at the foot of a card. */
export function CardFacts({ facts, wide }: { facts: ReadonlyArray<readonly [string, string]>; wide?: boolean }) {
  return (
    <div className={wide ? 'comp-facts wide' : 'comp-facts'}>
      {facts.map(([label, value]) => (
        <div key={label}>
          <span>{label}</span>
          <span>{value}</span>
        </div>
      ))}
    </div>
  );
}
