// The recording format of voice notes: the first the web view's recorder
// supports, else the recorder's own default when it records audio.
export const PREFERRED_VOICE_TYPES = ['audio/webm', 'audio/ogg', 'audio/mp4'] as const;

const EXTENSIONS: Record<string, string> = {
  'audio/webm': 'webm',
  'audio/ogg': 'ogg',
  'audio/mp4': 'm4a',
  'audio/mpeg': 'mp3',
  'audio/wav': 'wav',
};

// The type to ask the recorder for; undefined leaves the choice to the recorder.
export function requestedVoiceType(isTypeSupported: (type: string) => boolean): string | undefined {
  return PREFERRED_VOICE_TYPES.find((type) => {
    try {
      return isTypeSupported(type);
    } catch {
      return false;
    }
  });
}

export interface RecordedFormat {
  mimeType: string;
  extension: string;
}

// What the recorder actually produced, without codec parameters; null when it is not audio.
export function recordedFormat(recorderType: string, requested: string | undefined): RecordedFormat | null {
  const essence = (recorderType || requested || '').split(';', 1)[0].trim().toLowerCase();
  if (!/^audio\/[a-z0-9.+-]+$/.test(essence)) return null;
  return { mimeType: essence, extension: EXTENSIONS[essence] ?? essence.slice('audio/'.length).replace(/^x-/, '') };
}
