// A view whose code is fetched the first time it is shown, so the page starts
// with only what its first screen needs. Until the code is here the view shows
// nothing; the slots need not know. When the fetch fails the view throws to its
// boundary, and the next attempt fetches again.
import { createElement, lazy, Suspense, type ComponentType } from 'react';

export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const fetched = () =>
    lazy(async () => {
      try {
        return { default: await load() };
      } catch (error) {
        Loaded = fetched();
        throw error;
      }
    });
  let Loaded = fetched();
  return function LazyView(props: P) {
    return createElement(Suspense, { fallback: null }, createElement(Loaded, props));
  };
}
