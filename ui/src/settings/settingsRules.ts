// The settings page's checks and the invitation text of the own contact card.

export function shortIdError(value: string): string | null {
  if (value === '') return null;
  if (value.length < 3) return 'Минимум 3 символа';
  if (value.length > 10) return 'Максимум 10 символов';
  if (!/^[a-zA-Z0-9_]+$/.test(value)) return 'Только буквы, цифры и _';
  return null;
}

export const EMPTY_NICKNAME_ERROR = 'Введите никнейм';

// "Lumora | nickname | key", and " | @shortid" for a user with a short id: what
// the add-contact dialog reads back.
export function formatInvitation(nickname: string, publicKey: string, shortId: string): string {
  const base = `Lumora | ${nickname} | ${publicKey}`;
  return shortId ? `${base} | @${shortId}` : base;
}
