// The context menu of a group row, kept inside the window.
export function GroupMenu({ x, y, onOpen }: { x: number; y: number; onOpen(): void }) {
  const left = Math.min(x, window.innerWidth - 200);
  const top = Math.min(y, window.innerHeight - 100);
  return (
    <div className="group-menu" role="menu" style={{ left, top }} onClick={(event) => event.stopPropagation()}>
      <button type="button" role="menuitem" onClick={onOpen}>
        💬 Открыть
      </button>
    </div>
  );
}
