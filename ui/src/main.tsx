// Share Tech Mono and VT323 have Latin letters only: Cyrillic comes from PT Mono,
// the next face of the stack, and not from whatever the system has.
import '@fontsource/pt-mono/cyrillic-400.css';
import '@fontsource/share-tech-mono/latin-400.css';
import '@fontsource/vt323/latin-400.css';
// The base styles come before every view's own, which may refine them.
import './styles/index.css';

import { createRoot } from 'react-dom/client';

import { App } from './App';
import { buildShellViews, featureEvents, featureSlices } from './features';
import { installNativeEngineWhereNeeded } from './media/currentEngine';

// The same theme decision as the page's early script, in case it could not run.
try {
  const stored = localStorage.getItem('lumora_theme');
  const dark = stored === 'dark' || (stored === null && window.matchMedia('(prefers-color-scheme: dark)').matches);
  document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
} catch {
  // The early script's choice stands.
}

installNativeEngineWhereNeeded();

const root = document.getElementById('root');
if (root) createRoot(root).render(<App views={buildShellViews()} slices={featureSlices} featureEvents={featureEvents} />);
