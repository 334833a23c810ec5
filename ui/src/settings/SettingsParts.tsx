import type { CSSProperties, ReactNode } from 'react';
import './settings.css';

const cardStyle: CSSProperties = {
  background: 'var(--bg-secondary)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  padding: 16,
  marginBottom: 24,
};

const titleStyle: CSSProperties = {
  fontSize: 12,
  fontWeight: 600,
  textTransform: 'uppercase',
  color: 'var(--text-muted)',
  letterSpacing: '0.08em',
  marginBottom: 12,
};

export function SectionCard({ title, name, children }: { title?: string; name: string; children: ReactNode }) {
  return (
    <section className={`settings-section settings-${name}`} style={cardStyle}>
      {title ? <div style={titleStyle}>{title}</div> : null}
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
    <div className="settings-toggle" role="switch" aria-checked={on} aria-label={label} onClick={onToggle}>
      <span className="settings-toggle-text">{label}</span>
      <span
        style={{
          position: 'relative',
          width: 38,
          height: 22,
          borderRadius: 11,
          background: on ? 'var(--accent)' : 'var(--bg-tertiary)',
          flexShrink: 0,
        }}
      >
        <span
          style={{
            position: 'absolute',
            top: 2,
            left: on ? 20 : 2,
            width: 18,
            height: 18,
            borderRadius: '50%',
            background: 'white',
          }}
        />
      </span>
    </div>
  );
}

export const textFieldStyle: CSSProperties = { width: '100%', boxSizing: 'border-box' };
export const monoStyle: CSSProperties = { fontFamily: 'monospace', wordBreak: 'break-all', fontSize: 12 };

export function ErrorLine({ text }: { text: string | null }) {
  return text ? <div className="settings-error">{text}</div> : null;
}
