import { ViewFrame } from '../shell/ViewFrame';
import type { ViewProps } from '../shell/views';

export interface DevFilesViewProps extends ViewProps {
  home: string;
  onDiskChanged: () => void;
}

export function DevFilesView({ hidden, tab, onTab, onSearch, onAbout }: DevFilesViewProps) {
  return (
    <ViewFrame hidden={hidden} tab={tab} onTab={onTab} onSearch={onSearch} onAbout={onAbout}
      title="Developer files" bodyClassName="stage-body scrollable" />
  );
}
