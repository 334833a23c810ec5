// A small on/off switch; the row that holds it acts on a click.
export function ToggleSwitch({ value, color }: { value: boolean; color?: string }) {
  return (
    <span
      className={`toggle-switch${value ? ' on' : ''}`}
      role="switch"
      aria-checked={value}
      style={value ? { background: color ?? 'var(--accent)' } : undefined}
    >
      <span className="toggle-switch-knob" />
    </span>
  );
}
