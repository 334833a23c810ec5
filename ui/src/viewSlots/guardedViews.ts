// The views of a build, each under its own boundary, so that whatever slot
// shows one, a failure inside it stays inside it.
import { createElement, type ComponentType } from 'react';
import type { ShellViews } from './shellViews';
import { ViewBoundary } from './ViewBoundary';

function guarded<P extends object>(View: ComponentType<P>): ComponentType<P> {
  return function GuardedView(props: P) {
    return createElement(ViewBoundary, null, createElement(View, props));
  };
}

const guardedAll = <T extends object>(views: T): T =>
  Object.fromEntries(
    Object.entries(views).map(([slot, view]) => [slot, view ? guarded(view as ComponentType<object>) : view]),
  ) as T;

export function withViewBoundaries(views: ShellViews): ShellViews {
  const { pages, ...slots } = views;
  return { ...guardedAll(slots), pages: guardedAll(pages) };
}
