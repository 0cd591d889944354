import { ViewFrame } from '../shell/ViewFrame';
import type { ViewProps } from '../shell/views';

export interface AppsViewProps extends ViewProps {
  home: string;
  onDiskChanged: () => void;
}

export function AppsView({ hidden, tab, onTab, onSearch, onAbout }: AppsViewProps) {
  return (
    <ViewFrame hidden={hidden} tab={tab} onTab={onTab} onSearch={onSearch} onAbout={onAbout}
      title="Applications" bodyClassName="stage-body scrollable" />
  );
}
