import type { ReactNode } from 'react';
import './settings.css';

export function SectionCard({ title, name, children }: { title?: string; name: string; children: ReactNode }) {
  return (
    <section className={`settings-section settings-${name}`}>
      {title ? <div className="settings-section-title">{title}</div> : null}
      {children}
    </section>
  );
}

export function FieldLabel({ children, htmlFor }: { children: ReactNode; htmlFor?: string }) {
  return (
    <label htmlFor={htmlFor} className="settings-label">
      {children}
    </label>
  );
}

export function ToggleRow({ label, on, onToggle }: { label: string; on: boolean; onToggle(): void }) {
  return (
    <button type="button" className="settings-toggle" role="switch" aria-checked={on} onClick={onToggle}>
      <span className="settings-toggle-text">{label}</span>
      <span className="settings-toggle-track">
        <span className="settings-toggle-knob" />
      </span>
    </button>
  );
}

export function ErrorLine({ text }: { text: string | null }) {
  return text ? <div className="settings-error">{text}</div> : null;
}
