// A menu or tip opened at the pointer, moved so that `width` × `height` of it
// stays inside the window.
export const keptInside = (x: number, y: number, width: number, height: number) => ({
  left: Math.min(x, window.innerWidth - width),
  top: Math.min(y, window.innerHeight - height),
});
