// The frame of every view: a sidebar that starts with the header and ends with the foot links,
// and a stage with its drag-region bar over what the view shows. A view fills the slots.
import type { ReactNode } from 'react';
import { DRAG_REGION } from './dragRegions';
import { FootLinks } from './FootLinks';
import { SidebarHeader } from './SidebarHeader';
import type { ViewProps } from './views';

export interface ViewFrameProps extends ViewProps {
  /** The sidebar between its header and its footer; without it, an empty area that fills the column. */
  sidebar?: ReactNode;
  /** The footer's own rows, above the foot links. */
  footer?: ReactNode;
  /** What the stage bar holds. */
  bar?: ReactNode;
  /** The stage below its bar: banners, the body and whatever follows it. */
  children?: ReactNode;
  /** Further classes of the sidebar and of the stage. */
  sidebarClass?: string;
  stageClass?: string;
}

const classes = (base: string, more: string | undefined) => (more ? `${base} ${more}` : base);

export function ViewFrame(props: ViewFrameProps) {
  const { hidden, tab, onTab, onSearch, onAbout } = props;
  return (
    <>
      <aside className={classes('sidebar', props.sidebarClass)} hidden={hidden}>
        <SidebarHeader tab={tab} onTab={onTab} onSearch={onSearch} />
        {props.sidebar ?? <div className="sidebar-scroll" />}
        <div className="sidebar-footer">
          {props.footer}
          <FootLinks onAbout={onAbout} />
        </div>
      </aside>
      <main className={classes('stage', props.stageClass)} hidden={hidden}>
        <div className="stage-bar" {...DRAG_REGION}>
          {props.bar}
        </div>
        {props.children}
      </main>
    </>
  );
}

/** The plain title a stage bar shows when the view has nothing else there. */
export function StageTitle({ children }: { children: string }) {
  return <span className="stage-title">{children}</span>;
}
