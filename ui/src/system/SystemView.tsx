import type { DiskStats } from '../shared/types';
import { StageTitle, ViewFrame } from '../shared/ViewFrame';
import type { ViewProps } from '../shared/views';

export interface SystemViewProps extends ViewProps {
  disk: DiskStats | null;
}

export function SystemView(props: SystemViewProps) {
  return (
    <ViewFrame {...props} bar={<StageTitle>Analytics</StageTitle>}>
      <div className="stage-body scrollable" />
    </ViewFrame>
  );
}
