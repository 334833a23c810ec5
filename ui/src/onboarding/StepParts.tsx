import type { ReactNode } from 'react';

export function StepHeading({ title, explain }: { title: string; explain: string }) {
  return (
    <>
      <h2>{title}</h2>
      <p className="explain">{explain}</p>
    </>
  );
}

export function StepError({ text }: { text: string }) {
  return text ? (
    <div className="onboarding-error" role="alert">
      {text}
    </div>
  ) : null;
}

interface PrimaryProps {
  busy: boolean;
  label: string;
  busyLabel: string;
  disabled?: boolean;
  onClick(): void;
}

export function PrimaryButton({ busy, label, busyLabel, disabled = false, onClick }: PrimaryProps) {
  return (
    <button type="button" className="btn-primary step-button" disabled={busy || disabled} onClick={onClick}>
      {busy ? busyLabel : label}
    </button>
  );
}

export function BackButton({ onClick }: { onClick(): void }) {
  return (
    <button type="button" className="btn-secondary step-button" onClick={onClick}>
      ← Назад
    </button>
  );
}

// Enter in a field does what the step's primary button does.
export const onEnter = (action: () => void) => (event: { key: string; preventDefault(): void }) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  action();
};

export function Step({ children }: { children: ReactNode }) {
  return <div className="onboarding-step fade-in">{children}</div>;
}

// The nickname field of the steps that name an identity: focused, at most 32 characters.
export function NicknameField({
  value,
  onChange,
  onSubmit,
}: {
  value: string;
  onChange: (value: string) => void;
  onSubmit: () => void;
}) {
  return (
    <input
      autoFocus
      value={value}
      maxLength={32}
      placeholder="Ваш никнейм"
      aria-label="Ваш никнейм"
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={onEnter(onSubmit)}
    />
  );
}
