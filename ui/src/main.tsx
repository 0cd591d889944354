import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { errorText, invokeCommand } from './shared/bridge';

function FirstPage() {
  const [platform, setPlatform] = useState('…');
  const [home, setHome] = useState('…');
  useEffect(() => {
    invokeCommand<string>('platform').then(setPlatform, (e) => setPlatform(`error: ${errorText(e)}`));
    invokeCommand<string>('home_dir').then(setHome, (e) => setHome(`error: ${errorText(e)}`));
  }, []);
  return (
    <main style={{ background: '#161719', color: '#e8e8ea', minHeight: '100vh', padding: 24, fontFamily: 'system-ui' }}>
      <h1>Zelvo</h1>
      <p>platform: <span id="platform">{platform}</span></p>
      <p>home: <span id="home">{home}</span></p>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FirstPage />
  </StrictMode>,
);
