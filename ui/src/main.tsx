import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './shell/App';
import { installDragRegions } from './shell/dragRegions';
import { invokeCommand } from './shared/bridge';
import { currentPlatform, setPlatform } from './shared/wording';
import './shared/theme.css';

/** Asks `platform` once; the page renders only after it has settled, answered or not. */
async function detectPlatform(): Promise<void> {
  try {
    setPlatform(await invokeCommand<string>('platform'));
  } catch {
    setPlatform(undefined);
  }
  document.documentElement.classList.add(`platform-${currentPlatform()}`);
}

async function start() {
  await detectPlatform();
  installDragRegions();
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

start();
