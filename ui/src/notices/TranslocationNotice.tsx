// Shown instead of the whole interface while the application runs from a temporary location.
// Nothing on it changes: it goes only when the application is started from its final place.
import './notices.css';

export function TranslocationNotice() {
  return (
    <div className="transloc">
      <div className="transloc-card">
        <h1>Zelvo needs to be opened from Applications</h1>
        <p>
          macOS is running this copy from a temporary location, which happens when an app is opened straight from the
          disk image or the Downloads folder. Scanning works, but Full Disk Access cannot be granted from here: macOS
          ties that permission to the app&apos;s location, and this one changes every time it opens.
        </p>
        <ol className="transloc-steps">
          <li>Quit Zelvo.</li>
          <li>
            Drag <strong>Zelvo</strong> into your <strong>Applications</strong> folder.
          </li>
          <li>
            Open it from <strong>Applications</strong>. If macOS asks whether you want to open an app downloaded from
            the internet, click <strong>Open</strong>.
          </li>
        </ol>
        <p className="transloc-foot">Once it runs from Applications, this notice will not appear again.</p>
      </div>
    </div>
  );
}
