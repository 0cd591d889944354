// The large figure that opens each detail section: value, label, a chart or gauge, then facts.
import type { ReactNode } from 'react';

export type Facts = ReadonlyArray<readonly [string, string]>;

export function HeroPanel({ color, value, label, facts, children }: { color: string; value: string; label: string; facts: Facts; children?: ReactNode }) {
  return (
    <section className="hero">
      <div className="hero-head">
        <span className="hero-value" style={{ color }}>
          {value}
        </span>
        <span className="hero-label">{label}</span>
      </div>
      {children}
      <dl className="hero-facts">
        {facts.map(([l, v]) => (
          <div key={l}>
            <dt>{l}</dt>
            <dd title={v}>{v}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

/** A section's heading, with a note or actions at its right. */
export function SectionTitle({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <h3 className="section-title">
      <span>{title}</span>
      {children}
    </h3>
  );
}
