import { StageTitle, ViewFrame } from '../shared/ViewFrame';
import type { DiskViewProps } from '../shared/views';

export function AppsView(props: DiskViewProps) {
  return (
    <ViewFrame {...props} bar={<StageTitle>Applications</StageTitle>}>
      <div className="stage-body scrollable" />
    </ViewFrame>
  );
}
