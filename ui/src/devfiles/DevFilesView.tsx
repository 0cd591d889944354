import { StageTitle, ViewFrame } from '../shared/ViewFrame';
import type { DiskViewProps } from '../shared/views';

export function DevFilesView(props: DiskViewProps) {
  return (
    <ViewFrame {...props} bar={<StageTitle>Developer files</StageTitle>}>
      <div className="stage-body scrollable" />
    </ViewFrame>
  );
}
