import { DRAG_REGION } from '../shell/dragRegions';
import { FootLinks } from '../shell/FootLinks';
import { SidebarHeader } from '../shell/SidebarHeader';
import type { ViewProps } from '../shell/views';

export interface DevFilesViewProps extends ViewProps {
  home: string;
  onDiskChanged: () => void;
}

export function DevFilesView({ hidden, tab, onTab, onSearch, onAbout }: DevFilesViewProps) {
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
          <span className="stage-title">Developer files</span>
        </div>
        <div className="stage-body scrollable" />
      </main>
    </>
  );
}
