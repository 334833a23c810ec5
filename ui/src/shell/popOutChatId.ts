// A chat pop-out's page address carries ?chat=<id>; the main window has none.
export function popOutChatId(search: string): number | null {
  try {
    const match = /^\d+/.exec(new URLSearchParams(search).get('chat') ?? '');
    return match ? Number.parseInt(match[0], 10) : null;
  } catch {
    return null;
  }
}
