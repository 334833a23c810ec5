import { useCallback, useEffect, useState } from 'react';
import { getSettings, saveSettings, serverUpdateProfile } from '../native/commands';
import type { Settings, SkinName, ThemeSetting } from '../native/records';
import { writeLocal } from '../prefs/localPrefs';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { applySkin, applyThemeSetting, THEME_KEY } from '../theme/theme';
import { announceViewChoice } from '../theme/viewChoices';
import { EMPTY_NICKNAME_ERROR, shortIdError } from './settingsRules';

export const DEFAULT_AWAY_MESSAGE = 'Я отошёл — отвечу позже.';
export const DEFAULT_DND_MESSAGE = 'Не беспокоить — отвечу позже.';

// The fields the page edits; the record saved is built from them.
export interface SettingsFields {
  nickname: string;
  status_text: string;
  custom_id: string;
  avatar_data: string;
  theme: ThemeSetting;
  theme_skin: SkinName;
  notify_sounds: boolean;
  history_enabled: boolean;
  auto_response: string;
  away_message: string;
  dnd_message: string;
  allow_list: string;
  deny_list: string;
  invisible_list: string;
  ignore_list: string;
}

const START: SettingsFields = {
  nickname: '',
  status_text: '',
  custom_id: '',
  avatar_data: '',
  theme: 'system',
  theme_skin: 'terminal',
  notify_sounds: true,
  history_enabled: true,
  auto_response: '',
  away_message: DEFAULT_AWAY_MESSAGE,
  dnd_message: DEFAULT_DND_MESSAGE,
  allow_list: '',
  deny_list: '',
  invisible_list: '',
  ignore_list: '',
};

function fieldsFrom(settings: Partial<Settings>, avatar: string | null): SettingsFields {
  return {
    nickname: settings.nickname ?? '',
    status_text: settings.status_text ?? '',
    custom_id: settings.custom_id ?? '',
    avatar_data: avatar ?? settings.avatar_data ?? '',
    theme: settings.theme ?? 'system',
    theme_skin: settings.theme_skin ?? 'terminal',
    notify_sounds: settings.notify_sounds ?? true,
    history_enabled: settings.history_enabled !== false,
    auto_response: settings.auto_response ?? '',
    away_message: settings.away_message || DEFAULT_AWAY_MESSAGE,
    dnd_message: settings.dnd_message || DEFAULT_DND_MESSAGE,
    allow_list: settings.allow_list ?? '',
    deny_list: settings.deny_list ?? '',
    invisible_list: settings.invisible_list ?? '',
    ignore_list: settings.ignore_list ?? '',
  };
}

// The whole record in its field order.
function recordOf(fields: SettingsFields, status: string, publicKey: string): Settings {
  return {
    nickname: fields.nickname,
    public_key: publicKey,
    status,
    status_text: fields.status_text,
    lan_enabled: true,
    notify_sounds: fields.notify_sounds,
    theme: fields.theme,
    avatar_data: fields.avatar_data,
    custom_id: fields.custom_id,
    auto_response: fields.auto_response,
    history_enabled: fields.history_enabled,
    allow_list: fields.allow_list,
    deny_list: fields.deny_list,
    invisible_list: fields.invisible_list,
    ignore_list: fields.ignore_list,
    away_message: fields.away_message,
    dnd_message: fields.dnd_message,
    theme_skin: fields.theme_skin,
  };
}

export function chooseTheme(theme: ThemeSetting): void {
  writeLocal(THEME_KEY, applyThemeSetting(theme));
  announceViewChoice({ theme });
}

export interface SettingsForm {
  fields: SettingsFields;
  set<K extends keyof SettingsFields>(field: K, value: SettingsFields[K]): void;
  shortIdError: string | null;
  nicknameError: string | null;
  // True once saved; false when a check or the native side refused.
  save(): Promise<boolean>;
}

export function useSettingsForm(): SettingsForm {
  const store = useAppStoreApi();
  const myAvatar = useAppStore((state) => state.myAvatar);
  const [fields, setFields] = useState<SettingsFields>(() => ({ ...START, avatar_data: myAvatar ?? '' }));
  const [idError, setIdError] = useState<string | null>(null);
  const [nicknameError, setNicknameError] = useState<string | null>(null);

  useEffect(() => {
    let gone = false;
    getSettings()
      .then((settings) => {
        if (!gone) setFields(fieldsFrom(settings, store.getState().myAvatar));
      })
      .catch(() => undefined);
    return () => {
      gone = true;
    };
  }, [store]);

  const set = useCallback(<K extends keyof SettingsFields>(field: K, value: SettingsFields[K]) => {
    setFields((current) => ({ ...current, [field]: value }));
    if (field === 'custom_id') setIdError(shortIdError(value as string));
    if (field === 'nickname') setNicknameError(null);
  }, []);

  const save = useCallback(async () => {
    const idProblem = shortIdError(fields.custom_id);
    setIdError(idProblem);
    if (idProblem) return false;
    const nickname = fields.nickname.trim();
    if (!nickname) {
      setNicknameError(EMPTY_NICKNAME_ERROR);
      return false;
    }
    const state = store.getState();
    const record = recordOf({ ...fields, nickname }, state.myStatus, state.identity?.public_key ?? '');
    try {
      await saveSettings(record);
    } catch (error) {
      console.error('save_settings error:', error);
      return false;
    }
    state.setMyAvatar(record.avatar_data || null);
    const identity = store.getState().identity;
    if (identity) state.setIdentity({ ...identity, nickname });
    chooseTheme(record.theme);
    applySkin(record.theme_skin);
    announceViewChoice({ skin: record.theme_skin });
    serverUpdateProfile({
      nickname,
      avatarUrl: null,
      statusText: record.status_text || null,
      customId: record.custom_id || null,
    }).catch(() => undefined);
    return true;
  }, [fields, store]);

  return { fields, set, shortIdError: idError, nicknameError, save };
}
