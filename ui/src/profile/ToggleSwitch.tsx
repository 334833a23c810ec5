// A small on/off switch; the row that holds it acts on a click, which a click on
// the switch or Space and Enter on it reach too.
export function ToggleSwitch({ value, color, label }: { value: boolean; color?: string; label: string }) {
  return (
    <button
      type="button"
      className={`toggle-switch${value ? ' on' : ''}`}
      role="switch"
      aria-checked={value}
      aria-label={label}
      style={value ? { background: color ?? 'var(--accent)' } : undefined}
    >
      <span className="toggle-switch-knob" />
    </button>
  );
}
