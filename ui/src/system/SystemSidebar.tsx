// The view's sidebar: the machine's facts, the section list and the sampling state.
import { memo } from 'react';
import { formatUptime } from '../shared/format';
import { platformText, wording } from '../shared/wording';
import { sampleIntervalMs, sectionColors, sections, sectionTitles, osVersion, type Section } from './model';

export interface HostFacts {
  name: string;
  os: string;
  chip: string;
  cores: number;
  uptime: string;
}

export function hostFacts(host: { name: string; os: string; arch: string; uptime: number }, brand: string, cores: number): HostFacts {
  return { name: host.name, os: osVersion(host.os), chip: brand || host.arch, cores, uptime: formatUptime(host.uptime) };
}

export const HostPanel = memo(function HostPanel({ facts }: { facts: HostFacts | null }) {
  return (
    <section className="panel pinned">
      <div className="panel-title">{wording.device}</div>
      {facts ? (
        <div className="kv">
          <div>
            <span>Name</span>
            <span title={facts.name}>{facts.name}</span>
          </div>
          <div>
            <span>{platformText('macOS')}</span>
            <span title={facts.os}>{facts.os}</span>
          </div>
          <div>
            <span>{wording.processorLabel}</span>
            <span title={facts.chip}>{facts.chip}</span>
          </div>
          <div>
            <span>Cores</span>
            <span>{facts.cores}</span>
          </div>
          <div>
            <span>Uptime</span>
            <span>{facts.uptime}</span>
          </div>
        </div>
      ) : (
        <p className="panel-empty">Reading system…</p>
      )}
    </section>
  );
}, (a, b) => (a.facts && b.facts ? sameHost(a.facts, b.facts) : a.facts === b.facts));

const sameHost = (a: HostFacts, b: HostFacts) =>
  a.name === b.name && a.os === b.os && a.chip === b.chip && a.cores === b.cores && a.uptime === b.uptime;

interface NavProps {
  openSection: Section | null;
  hasBattery: boolean;
  onOpen: (section: Section) => void;
}

export const SectionNav = memo(function SectionNav({ openSection, hasBattery, onOpen }: NavProps) {
  return (
    <div className="sidebar-scroll">
      <section className="panel">
        <div className="panel-title">Jump to</div>
        <div className="metric-nav">
          {sections.map((s) => (
            <button
              key={s}
              type="button"
              className={openSection === s ? 'metric-link on' : 'metric-link'}
              disabled={s === 'battery' && !hasBattery}
              onClick={() => onOpen(s)}
            >
              <span className="metric-dot" style={{ background: sectionColors[s] }} />
              {sectionTitles[s]}
            </button>
          ))}
        </div>
      </section>
    </div>
  );
});

export const SamplingNote = memo(function SamplingNote({ paused }: { paused: boolean }) {
  return <p className="panel-empty">{paused ? 'Sampling paused' : `Live · every ${sampleIntervalMs / 1000}s`}</p>;
});
