import { createContext, useContext, type ReactNode } from 'react';
import type { ShellViews } from './shellViews';

// The views of this window, as App was given them, for the views that place
// others (the main layout, the sidebar).
const ViewsContext = createContext<ShellViews>({ pages: {} });

export function ViewsProvider({ views, children }: { views: ShellViews; children: ReactNode }) {
  return <ViewsContext.Provider value={views}>{children}</ViewsContext.Provider>;
}

export const useShellViews = (): ShellViews => useContext(ViewsContext);
