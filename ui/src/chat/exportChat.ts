// The chat's loaded messages as a text file, written with the texts the user sees.
import type { StoredMessage } from '../native/records';
import { parseFileRecord } from '../kit/fileRecord';

export interface ChatExport {
  title: string;
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  ownKey: string | undefined;
  ownNickname: string | undefined;
  now: Date;
}

const formatTime = (date: Date) => date.toLocaleString('ru-RU');
const FILE_KINDS = new Set(['file', 'image', 'audio']);

export function exportedText(message: StoredMessage, texts: Readonly<Record<number, string>>): string {
  const shown = texts[message.id] ?? message.plaintext ?? '';
  if (FILE_KINDS.has(message.content_type)) {
    const record = parseFileRecord(shown);
    if (record?.file_name) return record.file_name;
  }
  return shown;
}

export function exportChatText({ title, messages, texts, ownKey, ownNickname, now }: ChatExport): string {
  const header = [
    `Lumora — история чата с ${title}`,
    `Экспортировано: ${formatTime(now)}`,
    `Сообщений: ${messages.length}`,
    '='.repeat(60),
    '',
  ];
  const lines = messages.map((message) => {
    const sender = message.sender_key === ownKey ? ownNickname || 'Я' : title;
    return `[${formatTime(new Date(message.timestamp * 1000))}] ${sender}: ${exportedText(message, texts)}`;
  });
  return [...header, ...lines].join('\n');
}

export function exportFileName(title: string, nowMs: number): string {
  const name = (title || 'chat').replace(/[^A-Za-zА-Яа-я0-9_-]/g, '_');
  return `lumora-chat-${name}-${nowMs}.txt`;
}
