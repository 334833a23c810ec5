import { useEffect } from 'react';
import { useAppStoreApi } from '../store/StoreContext';

export const SEARCH_PAUSE_MS = 300;

// Searches the stored messages once typing pauses; fewer than two characters
// clear the results instead.
export function useMessageSearch(search: string): void {
  const store = useAppStoreApi();
  useEffect(() => {
    const query = search.trim();
    if (query.length < 2) {
      store.getState().clearSearch();
      return;
    }
    const timer = setTimeout(() => void store.getState().searchMessages(query), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [search, store]);
}
