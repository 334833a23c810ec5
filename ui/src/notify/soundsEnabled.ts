import { getSettings } from '../native/commands';

// Asked before every sound, so a change on the settings page counts at once.
export async function soundsEnabled(): Promise<boolean> {
  try {
    const settings = await getSettings();
    return settings.notify_sounds !== false;
  } catch {
    return false;
  }
}

export async function playIfEnabled(sound: () => void): Promise<void> {
  if (await soundsEnabled()) sound();
}
