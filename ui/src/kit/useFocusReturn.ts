// Gives the focus back, when the component goes, to the element that had it when
// the component came (the control that opened a dialog or a menu), if that is
// still there and the focus went down with the component: an entry that moved the
// focus on purpose (a reply to the message field) keeps it where it put it.
import { useEffect, useState } from 'react';

export function useFocusReturn(): void {
  // Read while rendering: a field inside with autoFocus takes the focus before any effect runs.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useEffect(
    () => () => {
      const now = document.activeElement;
      const lost = now === null || now === document.body || !now.isConnected;
      if (lost && opener?.isConnected && opener !== document.body) opener.focus();
    },
    [opener],
  );
}
