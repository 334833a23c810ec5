// Gives the focus back, when the component goes, to the element that had it when
// the component came (the control that opened a dialog or a menu), if that is still there.
import { useEffect, useState } from 'react';

export function useFocusReturn(): void {
  // Read while rendering: a field inside with autoFocus takes the focus before any effect runs.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useEffect(
    () => () => {
      if (opener?.isConnected && opener !== document.body) opener.focus();
    },
    [opener],
  );
}
