import { BearLogo } from '../brand/BearLogo';
import './layout.css';

const FEATURES = [
  ['🔒', 'E2E шифрование'],
  ['🛡️', 'Анонимность без регистрации'],
  ['🌐', 'Собственный защищённый сервер'],
  ['🔑', 'Ваши ключи — ваши данные'],
] as const;

// The content area while no chat is open.
export function EmptyState({ onAddContact }: { onAddContact(): void }) {
  return (
    <div className="empty-state">
      <BearLogo size={80} className="empty-state-logo" />
      <div className="empty-state-title">ЛУМОРА</div>
      <div className="empty-state-lines">
        <div>ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР</div>
        <div>АНОНИМНОСТЬ И БЕЗОПАСНОСТЬ</div>
      </div>
      <div className="empty-state-features">
        {FEATURES.map(([icon, text]) => (
          <div key={text} className="empty-state-feature">
            <span>{icon}</span>
            <span>{text}</span>
          </div>
        ))}
      </div>
      <button type="button" className="btn-primary empty-state-add" onClick={onAddContact}>
        + Добавить контакт
      </button>
    </div>
  );
}
