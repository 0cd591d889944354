import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// The shared stylesheets, in cascade order; each view brings its own after them.
import './shared/theme.css';
import './shared/frame.css';
import './shared/controls.css';
import './shared/charts.css';
import './shared/panels.css';
import { installDragRegions } from './shared/dragRegions';
import { installMotionPause } from './shared/motion';
import { currentPlatform, setPlatform } from './shared/wording';
import { App } from './shell/App';
import { askPlatform } from './shell/startup';
import { warmUpMap } from './storage/warmUp';

/** Asks `platform` once; the page renders only after it has settled, answered or not. */
async function detectPlatform(): Promise<void> {
  try {
    setPlatform(await askPlatform());
  } catch {
    setPlatform(undefined);
  }
  document.documentElement.classList.add(`platform-${currentPlatform()}`);
}

async function start() {
  await detectPlatform();
  installDragRegions();
  installMotionPause();
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  warmUpMap();
}

start();
