import { useState, type CSSProperties } from 'react';
import { readLocal } from '../prefs/localPrefs';
import { statusDotColor } from '../sidebar/presence';
import { useAppStore } from '../store/StoreContext';
import { chooseHighContrast, chooseScale, CONTRAST_KEY, SCALE_KEY, applySkin } from '../theme/theme';
import { SKINS } from '../theme/skins';
import { announceViewChoice } from '../theme/viewChoices';
import type { SkinName, ThemeSetting } from '../native/records';
import { BlockedContacts } from './BlockedContacts';
import { KeyBackup } from './KeyBackup';
import { ErrorLine, FieldLabel, ToggleRow } from './SettingsParts';
import { chooseTheme, DEFAULT_AWAY_MESSAGE, DEFAULT_DND_MESSAGE, type SettingsForm } from './useSettingsForm';
import './settings.css';

const STATUSES: ReadonlyArray<[string, string]> = [
  ['online', 'В сети'],
  ['away', 'Отошёл'],
  ['na', 'Недоступен'],
  ['dnd', 'Не беспокоить'],
  ['invisible', 'Невидимка'],
];

const THEMES: ReadonlyArray<[ThemeSetting, string]> = [
  ['system', 'Авто'],
  ['light', 'Светлая'],
  ['dark', 'Тёмная'],
];

const SCALES = ['100', '125', '150', '200'];

const PRIVACY_LISTS: ReadonlyArray<['allow_list' | 'deny_list' | 'invisible_list' | 'ignore_list', string]> = [
  ['allow_list', 'Белый список (по одному ключу на строку)'],
  ['deny_list', 'Чёрный список'],
  ['invisible_list', 'Невидимка для (ключи)'],
  ['ignore_list', 'Игнор-лист'],
];

const choice = (on: boolean) => (on ? 'btn-primary' : 'btn-secondary');

function SkinTile({ skin, chosen, onChoose }: { skin: (typeof SKINS)[number]; chosen: boolean; onChoose(): void }) {
  const { preview } = skin;
  return (
    <button type="button" className="settings-skin" aria-pressed={chosen} onClick={onChoose}>
      <div
        className="settings-skin-preview"
        style={
          {
            '--skin-background': preview.background,
            '--skin-accent': preview.accent,
            '--skin-sidebar': preview.sidebar,
            '--skin-bubble': preview.bubble,
          } as CSSProperties
        }
      >
        <div className="settings-skin-sidebar" />
        <div className="settings-skin-lines">
          <div className="settings-skin-bubble" />
          <div className="settings-skin-accent" />
        </div>
      </div>
      <div className="settings-skin-label">{skin.label}</div>
    </button>
  );
}

function TextArea({
  label,
  value,
  height,
  placeholder,
  onChange,
}: {
  label: string;
  value: string;
  height: number;
  placeholder?: string;
  onChange(value: string): void;
}) {
  return (
    <>
      <FieldLabel>{label}</FieldLabel>
      <textarea
        aria-label={label}
        className="input settings-text-field settings-text-area"
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
        style={{ height }}
      />
    </>
  );
}

export function AdvancedSection({ form }: { form: SettingsForm }) {
  const { fields, set } = form;
  const myStatus = useAppStore((state) => state.myStatus);
  const setMyStatus = useAppStore((state) => state.setMyStatus);
  const [contrast, setContrast] = useState(() => readLocal(CONTRAST_KEY) === 'true');
  const [scale, setScale] = useState(() => readLocal(SCALE_KEY) ?? '100');

  return (
    <div className="settings-advanced">
      <div className="settings-subtitle">Статус</div>
      <div className="settings-choices">
        {STATUSES.map(([status, label]) => (
          <button
            key={status}
            type="button"
            className={choice(myStatus === status)}
            aria-pressed={myStatus === status}
            onClick={() => setMyStatus(status)}
          >
            <span style={{ color: statusDotColor(status) }}>● </span>
            {label}
          </button>
        ))}
      </div>
      <FieldLabel htmlFor="settings-status-text">Текст статуса</FieldLabel>
      <input
        id="settings-status-text"
        className="input settings-text-field"
        placeholder="Например: Работаю над проектом"
        value={fields.status_text}
        onChange={(event) => set('status_text', event.target.value)}
      />

      <FieldLabel htmlFor="settings-short-id">Ваш короткий ID</FieldLabel>
      <input
        id="settings-short-id"
        className="input settings-text-field"
        placeholder="3–10 симв., a-z 0-9 _"
        maxLength={10}
        value={fields.custom_id}
        onChange={(event) => set('custom_id', event.target.value)}
      />
      <ErrorLine text={form.shortIdError} />

      <KeyBackup />

      <div className="settings-subtitle">Интерфейс</div>
      <FieldLabel>Тема</FieldLabel>
      <div className="settings-choices">
        {THEMES.map(([theme, label]) => (
          <button
            key={theme}
            type="button"
            className={choice(fields.theme === theme)}
            aria-pressed={fields.theme === theme}
            onClick={() => {
              set('theme', theme);
              chooseTheme(theme);
            }}
          >
            {label}
          </button>
        ))}
      </div>
      <FieldLabel>Скин</FieldLabel>
      <div className="settings-choices">
        {SKINS.map((skin) => (
          <SkinTile
            key={skin.value}
            skin={skin}
            chosen={fields.theme_skin === skin.value}
            onChoose={() => {
              set('theme_skin', skin.value as SkinName);
              applySkin(skin.value);
              announceViewChoice({ skin: skin.value });
            }}
          />
        ))}
      </div>
      <ToggleRow
        label="Звуки уведомлений"
        on={fields.notify_sounds}
        onToggle={() => set('notify_sounds', !fields.notify_sounds)}
      />
      <ToggleRow
        label="Высокий контраст"
        on={contrast}
        onToggle={() => {
          chooseHighContrast(!contrast);
          announceViewChoice({ highContrast: !contrast });
          setContrast(!contrast);
        }}
      />
      <FieldLabel>Масштаб интерфейса</FieldLabel>
      <div className="settings-choices">
        {SCALES.map((percent) => (
          <button
            key={percent}
            type="button"
            className={choice(scale === percent)}
            aria-pressed={scale === percent}
            onClick={() => {
              chooseScale(percent);
              announceViewChoice({ scale: percent });
              setScale(percent);
            }}
          >
            {percent}%
          </button>
        ))}
      </div>

      <div className="settings-subtitle">Сообщения</div>
      <ToggleRow
        label="История сообщений"
        on={fields.history_enabled}
        onToggle={() => set('history_enabled', !fields.history_enabled)}
      />
      <TextArea
        label="Автоответчик (общий)"
        height={70}
        placeholder="Текст автоответа (если вы Away / DND)"
        value={fields.auto_response}
        onChange={(value) => set('auto_response', value)}
      />
      <TextArea
        label="Автоответ при статусе «Отошёл»"
        height={54}
        placeholder={DEFAULT_AWAY_MESSAGE}
        value={fields.away_message}
        onChange={(value) => set('away_message', value)}
      />
      <TextArea
        label="Автоответ при статусе «Не беспокоить»"
        height={54}
        placeholder={DEFAULT_DND_MESSAGE}
        value={fields.dnd_message}
        onChange={(value) => set('dnd_message', value)}
      />

      <div className="settings-subtitle">Приватность</div>
      {PRIVACY_LISTS.map(([field, label]) => (
        <TextArea key={field} label={label} height={64} value={fields[field]} onChange={(value) => set(field, value)} />
      ))}
      <BlockedContacts />
    </div>
  );
}
