import { ViewFrame } from '../shell/ViewFrame';
import type { ViewProps } from '../shell/views';
import type { DiskStats } from '../shared/types';

export interface SystemViewProps extends ViewProps {
  disk: DiskStats | null;
}

export function SystemView({ hidden, tab, onTab, onSearch, onAbout }: SystemViewProps) {
  return (
    <ViewFrame hidden={hidden} tab={tab} onTab={onTab} onSearch={onSearch} onAbout={onAbout}
      title="Analytics" bodyClassName="stage-body scrollable" />
  );
}
