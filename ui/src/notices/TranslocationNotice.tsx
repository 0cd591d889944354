// Shown instead of the whole interface while the application runs from a temporary location.
import './notices.css';

export function TranslocationNotice() {
  return (
    <div className="transloc">
      <div className="transloc-card">
        <h1>Zelvo needs to be opened from Applications</h1>
      </div>
    </div>
  );
}
