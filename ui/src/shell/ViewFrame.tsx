// The chrome every view shares: a sidebar that starts with the header and ends with the foot
// links, and a stage with its drag-region bar over a body.
import type { ReactNode } from 'react';
import { DRAG_REGION } from './dragRegions';
import { FootLinks } from './FootLinks';
import { SidebarHeader } from './SidebarHeader';
import type { ViewProps } from './views';

export interface ViewFrameProps extends ViewProps {
  title?: string;
  bodyClassName?: string;
  children?: ReactNode;
}

export function ViewFrame({ hidden, tab, onTab, onSearch, onAbout, title, bodyClassName, children }: ViewFrameProps) {
  return (
    <>
      <aside className="sidebar" hidden={hidden}>
        <SidebarHeader tab={tab} onTab={onTab} onSearch={onSearch} />
        <div className="sidebar-scroll" />
        <div className="sidebar-footer">
          <FootLinks onAbout={onAbout} />
        </div>
      </aside>
      <main className="stage" hidden={hidden}>
        <div className="stage-bar" {...DRAG_REGION}>
          {title !== undefined && <span className="stage-title">{title}</span>}
        </div>
        <div className={bodyClassName ?? 'stage-body'}>{children}</div>
      </main>
    </>
  );
}
