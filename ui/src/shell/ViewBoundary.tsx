// Each view sits inside one of these, so a fault in one view shows a message there and leaves
// the other views, the view switch and the overlays working.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { errorText } from '../shared/bridge';
import { Placeholder } from '../shared/Placeholder';
import { ViewFrame } from '../shared/ViewFrame';
import type { ViewProps } from '../shared/views';

interface State {
  error: string | null;
}

export class ViewBoundary extends Component<ViewProps & { children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: errorText(error) || 'Unknown error' };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('view failed:', error, info.componentStack);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const { hidden, tab, onTab, onSearch, onAbout } = this.props;
    return (
      <ViewFrame hidden={hidden} tab={tab} onTab={onTab} onSearch={onSearch} onAbout={onAbout}>
        <div className="stage-body">
          <Placeholder
            role="alert"
            title="This view stopped working"
            hint={this.state.error}
            note="The other views still work. Restart Zelvo to reload this one."
          />
        </div>
      </ViewFrame>
    );
  }
}
