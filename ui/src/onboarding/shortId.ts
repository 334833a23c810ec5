import { getSettings, saveSettings } from '../native/commands';

const SHORT_ID = /^[a-zA-Z0-9_]{3,10}$/;
export const SHORT_ID_ERROR = '3-10 символов: буквы, цифры, _';

// Empty means no short id.
export function shortIdError(value: string): string | null {
  return value === '' || SHORT_ID.test(value) ? null : SHORT_ID_ERROR;
}

// Stored as the settings page stores it: the whole settings record with the new id.
export async function saveShortId(value: string): Promise<void> {
  const settings = await getSettings();
  await saveSettings({ ...settings, custom_id: value });
}
