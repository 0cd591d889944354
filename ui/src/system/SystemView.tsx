// The system view: live readings sampled once a second while shown, an overview of cards, and
// one detail section at a time in its place.
import { memo, useCallback, useState } from 'react';
import { formatAge } from '../shared/format';
import { BackIcon } from '../shared/icons';
import { useViewKeys } from '../shared/keys';
import { MessageBanner, type Message } from '../shared/MessageBanner';
import { Placeholder } from '../shared/Placeholder';
import type { DiskStats } from '../shared/types';
import { useLatest } from '../shared/useLatest';
import { ViewFrame } from '../shared/ViewFrame';
import type { ViewProps } from '../shared/views';
import { Detail } from './Detail';
import { networkScale, sampleIntervalMs, sectionTitles, type Section } from './model';
import { Overview } from './Overview';
import { HostPanel, hostFacts, SamplingNote, SectionNav } from './SystemSidebar';
import { useProcessLists } from './useProcessLists';
import { useQuit } from './useQuit';
import { useRowSets } from './useRowSets';
import { useSampling } from './useSampling';
import './system.css';

export interface SystemViewProps extends ViewProps {
  disk: DiskStats | null;
}

interface StageBarProps {
  section: Section | null;
  live: boolean;
  /** Flips with every sample: the live dot dims on every other one. */
  beat: boolean;
  onBack: () => void;
}

const StageBar = memo(function StageBar({ section, live, beat, onBack }: StageBarProps) {
  return (
    <>
      {section && (
        <button type="button" className="icon-btn" title="Back to the overview (Esc)" aria-label="Back" onClick={onBack}>
          <BackIcon size={15} />
        </button>
      )}
      <span className="stage-title">{section ? sectionTitles[section] : 'Analytics'}</span>
      <span className="stage-sub">
        {live ? (
          <>
            live <span className={beat ? 'live-dot dim' : 'live-dot'} />
          </>
        ) : (
          'connecting…'
        )}
      </span>
    </>
  );
});

const placeholder = <Placeholder art={<div className="spinner" />} hint="Reading system counters…" />;

export function SystemView(props: SystemViewProps) {
  const { hidden, disk, onTab } = props;
  const { latestStats: stats, chartHistory: history, samplingError } = useSampling(hidden);
  const [openSection, setOpenSection] = useState<Section | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const latest = useLatest(stats);
  const { quitRequested, onKill } = useQuit(latest, setMessage);
  const lists = useProcessLists(hidden, openSection);
  const rows = useRowSets(stats, lists.energyRows, lists.networkRows);

  const close = useCallback(() => setOpenSection(null), []);
  const dismiss = useCallback(() => setMessage(null), []);
  useViewKeys(hidden, (e) => {
    if (e.key !== 'Escape' || openSection === null) return;
    e.preventDefault();
    close();
  });

  const age = formatAge((history.cpu.length * sampleIntervalMs) / 1000);
  const scale = networkScale(history);
  const facts = stats ? hostFacts(stats.host, stats.cpu.brand, stats.cpu.core_count) : null;
  const sidebar = (
    <>
      <HostPanel facts={facts} />
      <SectionNav openSection={openSection} hasBattery={!!stats?.battery} onOpen={setOpenSection} />
    </>
  );
  const tables = { terminated: quitRequested, onKill };

  return (
    <ViewFrame {...props} sidebar={sidebar} footer={<SamplingNote paused={samplingError !== null} />} bar={<StageBar section={openSection} live={!!stats} beat={history.count % 2 === 1} onBack={close} />}>
      {samplingError !== null && (
        <div className="banner error" role="alert">
          <div className="banner-text">{samplingError}</div>
        </div>
      )}
      {message && <MessageBanner message={message} onDismiss={dismiss} />}
      <div className="stage-body scrollable system-body">
        {/* Only while shown: a hidden view's spinner would still be a spinner in the page. */}
        {!stats && !hidden && placeholder}
        {stats && openSection && (
          <Detail
            section={openSection}
            stats={stats}
            history={history}
            age={age}
            scale={scale}
            rows={rows}
            {...tables}
            measuringEnergy={lists.measuringEnergy}
            onRefreshEnergy={lists.refreshEnergy}
          />
        )}
        {stats && !openSection && (
          <Overview stats={stats} history={history} age={age} scale={scale} disk={disk} rows={rows.overview} {...tables} onOpen={setOpenSection} onTab={onTab} />
        )}
      </div>
    </ViewFrame>
  );
}
