// The shell's facts about the application, loaded on first use.
import { invoke } from './ipc';

export const appVersion = () => invoke<string>('plugin:app|version');
