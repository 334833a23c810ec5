// The card of one address: from the window's cache, or fetched once when asked
// to. A card gone, or an address changed, before the answer drops that answer
// uncached, so the next showing asks again.
import { useEffect, useState } from 'react';
import { fetchLinkPreview } from '../native/commands';
import type { LinkPreview } from '../native/records';
import { cachedPreview, hasCachedPreview, keepPreview, onPreviewKept } from './previewCache';

export interface LinkPreviewState {
  preview: LinkPreview | null;
  loading: boolean;
  // Whether the address has been fetched (or tried) in this window.
  known: boolean;
}

export function useLinkPreview(url: string, enabled: boolean): LinkPreviewState {
  const [state, setState] = useState<LinkPreviewState>(() => stateOf(url));

  useEffect(() => {
    if (hasCachedPreview(url)) {
      setState(stateOf(url));
      return;
    }
    if (!enabled) {
      setState({ preview: null, loading: false, known: false });
      return;
    }
    let current = true;
    setState({ preview: null, loading: true, known: false });
    fetchLinkPreview(url)
      .then(
        (preview) => preview,
        () => null,
      )
      .then((preview) => {
        if (!current) return;
        keepPreview(url, preview);
        setState({ preview, loading: false, known: true });
      });
    return () => {
      current = false;
    };
  }, [url, enabled]);

  useEffect(
    () =>
      onPreviewKept((kept) => {
        if (kept === url) setState(stateOf(url));
      }),
    [url],
  );

  return state;
}

function stateOf(url: string): LinkPreviewState {
  return { preview: cachedPreview(url) ?? null, loading: false, known: hasCachedPreview(url) };
}
