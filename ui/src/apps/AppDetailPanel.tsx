import { useMemo } from 'react';
import { tildePath } from '../shared/format';
import { PathText } from '../shared/PathText';
import { hasUnreadableName, unreadableNameReason } from '../shared/paths';
import { WhyNot } from '../shared/WhyNot';
import { RevealIcon, TrashIcon } from '../shared/icons';
import { StatTile } from '../shared/StatTile';
import type { AppDetail } from '../shared/types';
import { platformText, wording } from '../shared/wording';
import { AppIconTile } from './AppIconTile';
import { detailFigures, headMeta } from './model';
import { RelatedSection } from './RelatedSection';

export interface AppDetailPanelProps {
  detail: AppDetail;
  icon?: string;
  home: string;
  ticked: ReadonlySet<string>;
  removing: boolean;
  onToggle: (path: string) => void;
  onSelectAll: () => void;
  onSelectNone: () => void;
  onReveal: (path: string) => void;
  onUninstall: () => void;
}

/** One application: its header with the actions, its figures and the support items to tick. */
export function AppDetailPanel({ detail, icon, home, ticked, removing, ...on }: AppDetailPanelProps) {
  const { app } = detail;
  const figures = useMemo(() => detailFigures(detail, ticked), [detail, ticked]);
  const unreadable = hasUnreadableName(app.path);
  const uninstallTip = app.system
    ? platformText("Applications that ship with macOS can't be removed")
    : unreadable
      ? unreadableNameReason(wording.fileManager)
      : `Move the app and the ticked support files to the ${wording.trash}`;
  return (
    <div className="app-detail">
      <div className="app-head">
        <AppIconTile app={app} src={icon} size={64} />
        <div className="app-head-text">
          <h1>{app.name}</h1>
          <div className="app-head-meta">{headMeta(app)}</div>
          <button type="button" className="path-link" title={app.path} onClick={() => on.onReveal(app.path)}>
            <PathText path={tildePath(app.path, home)} />
          </button>
        </div>
        <div className="app-head-actions">
          <button type="button" className="btn" title={`Show this in ${wording.fileManager}`} onClick={() => on.onReveal(app.path)}>
            <RevealIcon size={14} /> Reveal
          </button>
          <WhyNot reason={app.system || unreadable ? uninstallTip : null}>
            <button type="button" className="btn danger" title={uninstallTip} disabled={removing || app.system || unreadable} onClick={on.onUninstall}>
              <TrashIcon size={14} />
              {removing ? 'Removing…' : ' Uninstall'}
            </button>
          </WhyNot>
        </div>
      </div>
      <div className="stat-row">
        {figures.map((f) => (
          <StatTile key={f.label} {...f} />
        ))}
      </div>
      {app.system && (
        <div className="banner fda">
          <div className="banner-text">
            <strong>{platformText('This app ships with macOS.')}</strong>
            {platformText(" It's listed so you can see what it costs, but it can't be removed: macOS protects ")}
            <code>/System</code>.
          </div>
        </div>
      )}
      <RelatedSection
        detail={detail}
        home={home}
        ticked={ticked}
        onToggle={on.onToggle}
        onSelectAll={on.onSelectAll}
        onSelectNone={on.onSelectNone}
        onReveal={on.onReveal}
      />
    </div>
  );
}
