import { readLocal, removeLocal, writeLocal } from '../prefs/localPrefs';

// Remembers, across restarts, that the current "away" was set by the idle timer
// and not chosen by the user, so that activity may undo it.
const IDLE_AWAY_KEY = 'lumora_idle_away';

export const markIdleAway = () => writeLocal(IDLE_AWAY_KEY, 'true');
export const clearIdleAway = () => removeLocal(IDLE_AWAY_KEY);
export const isIdleAway = () => readLocal(IDLE_AWAY_KEY) === 'true';
