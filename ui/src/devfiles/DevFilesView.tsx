// The developer files view: package caches and project build output grouped by kind; folders
// ticked across kinds go to the Trash in one go.
import { revealInFinder } from '../shared/commands';
import { BinnyMascot } from '../shared/icons';
import { MessageBanner } from '../shared/MessageBanner';
import { Placeholder } from '../shared/Placeholder';
import { useFirstShown } from '../shared/useFirstShown';
import { ViewFrame } from '../shared/ViewFrame';
import type { DiskViewProps } from '../shared/views';
import { JunkDetail } from './JunkDetail';
import { JunkFooter } from './JunkFooter';
import { JunkSidebar } from './JunkSidebar';
import { sizeOf, tickedItems } from './model';
import { useClean } from './useClean';
import { useJunkScan } from './useJunkScan';
import './devfiles.css';

const ignore = () => {};
const reveal = (path: string) => void revealInFinder(path).catch(ignore);

export function DevFilesView(props: DiskViewProps) {
  const { hidden, home } = props;
  const junk = useJunkScan();
  const { junkReport: report, junkScanning: scanning, chosenKind, ticks, message, scan } = junk;
  const { cleaning, clean } = useClean({ setMessage: junk.setMessage, scan, onDiskChanged: props.onDiskChanged });
  useFirstShown(hidden, scan);

  const targets = tickedItems(report, ticks.items);
  const group = report?.groups.find((g) => g.kind === chosenKind);

  const sidebar = (
    <JunkSidebar
      report={report}
      scanning={scanning}
      cleaning={cleaning}
      chosenKind={chosenKind}
      ticked={ticks.items}
      onScan={() => void scan()}
      onChoose={junk.setChosenKind}
    />
  );
  const footer = <JunkFooter count={targets.length} size={sizeOf(targets)} cleaning={cleaning} onClean={() => void clean(targets)} />;
  const bar = (
    <>
      <span className="stage-title">{group?.kind ?? 'Developer files'}</span>
      {report && <span className="stage-sub">{`scanned in ${(report.elapsed_ms / 1000).toFixed(1)}s`}</span>}
    </>
  );

  return (
    <ViewFrame {...props} sidebar={sidebar} footer={footer} bar={bar} stageClass={cleaning ? 'busy' : undefined}>
      {message && <MessageBanner message={message} onDismiss={() => junk.setMessage(null)} />}
      <div className="stage-body scrollable">
        {scanning && !report && (
          <Placeholder
            art={<div className="spinner" />}
            title="Scanning for developer files…"
            hint="Checking the package caches at their known locations and walking your projects for build output."
          />
        )}
        {!scanning && report?.groups.length === 0 && (
          <Placeholder
            art={<BinnyMascot size={96} className="placeholder-art" view="dev" />}
            moving
            title="Nothing to clean"
            hint="No package caches or build output worth reclaiming."
          />
        )}
        {group && (
          <JunkDetail
            group={group}
            home={home}
            ticked={ticks.items}
            onToggle={ticks.toggle}
            onTickAll={ticks.setAll}
            onReveal={reveal}
          />
        )}
      </div>
    </ViewFrame>
  );
}
