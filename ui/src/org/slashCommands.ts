// The composer's slash commands and the detection of a slash word or a mention
// at the caret. Each command turns the text after its slash word (the rest) into
// the composer's new text, with what to select in it, or into an action.
import { POLL_MARKS } from './messageForms';

export type SlashAction = 'meet' | 'tasks' | 'poll';

export interface SlashCommand {
  id: string;
  icon: string;
  label: string;
  description: string;
}

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  { id: 'bold', icon: 'B', label: 'Жирный', description: 'Жирный текст **...**' },
  { id: 'italic', icon: 'I', label: 'Курсив', description: 'Курсивный текст *...*' },
  { id: 'code', icon: '`', label: 'Код', description: 'Инлайн-код `...`' },
  { id: 'pre', icon: '</>', label: 'Блок кода', description: 'Многострочный блок кода' },
  { id: 'quote', icon: '›', label: 'Цитата', description: 'Цитировать текст > ...' },
  { id: 'meet', icon: '📹', label: 'Встреча', description: 'Начать видеовстречу в канале' },
  { id: 'tasks', icon: '✅', label: 'Задачи', description: 'Открыть доску задач' },
  { id: 'kudos', icon: '🏅', label: 'Похвала', description: '/kudos @имя Отличная работа!' },
  { id: 'announce', icon: '📢', label: 'Объявление', description: '/announce Заголовок → пост-объявление' },
  { id: 'poll', icon: '📊', label: 'Опрос', description: '/poll Вопрос? | Вариант 1 | Вариант 2' },
];

// The composer's text after a command, with the selection (start, end) in it.
export interface TextEdit {
  text: string;
  selection: [number, number];
}

export interface SlashResult {
  edit: TextEdit;
  action?: SlashAction;
  // For "poll": the dialog's question and options, from "Вопрос | Вариант | …".
  poll?: { question: string; options: string[] };
}

const SLASH_WORD = /^\/[A-Za-zА-Яа-яЁё]*/;

// The letters after a leading slash while the caret is within that slash word.
export function slashQuery(text: string, caret: number): string | null {
  const word = SLASH_WORD.exec(text);
  if (!word || caret > word[0].length) return null;
  return word[0].slice(1);
}

export function matchingCommands(query: string): SlashCommand[] {
  const wanted = query.toLowerCase();
  return SLASH_COMMANDS.filter((command) => command.id.startsWith(wanted) || command.label.toLowerCase().startsWith(wanted));
}

// The text after "@" before the caret, and where that "@" stands.
export function mentionAt(text: string, caret: number): { query: string; start: number } | null {
  const match = /@([^\s@]*)$/.exec(text.slice(0, caret));
  return match ? { query: match[1], start: match.index } : null;
}

export function applyMention(text: string, start: number, caret: number, nickname: string): TextEdit {
  const before = `${text.slice(0, start)}@${nickname} `;
  return { text: before + text.slice(caret), selection: [before.length, before.length] };
}

const wrapped = (prefix: string, inner: string, suffix: string): TextEdit => ({
  text: prefix + inner + suffix,
  selection: [prefix.length, prefix.length + inner.length],
});

export function runSlashCommand(id: string, text: string): SlashResult {
  const rest = text.replace(SLASH_WORD, '').replace(/^\s+/, '');
  const plain: TextEdit = { text: rest, selection: [rest.length, rest.length] };
  switch (id) {
    case 'bold':
      return { edit: wrapped('**', rest || 'жирный', '**') };
    case 'italic':
      return { edit: wrapped('*', rest || 'курсив', '*') };
    case 'code':
      return { edit: wrapped('`', rest || 'код', '`') };
    case 'pre':
      return { edit: wrapped('```\n', rest || 'код', '\n```') };
    case 'quote':
      return { edit: wrapped('> ', rest || 'текст', '') };
    case 'kudos':
      return { edit: wrapped('[kudos] ', rest.trim() || '@коллега', '') };
    case 'announce': {
      const head = `[announce:${rest.trim() || 'Объявление'}]`;
      return { edit: { text: `${head}  `, selection: [head.length, head.length] } };
    }
    case 'poll':
      return { edit: { text: '', selection: [0, 0] }, action: 'poll', poll: pollPrefill(rest) };
    case 'meet':
    case 'tasks':
      return { edit: plain, action: id };
    default:
      return { edit: plain };
  }
}

// A "/poll Вопрос | A | B" line typed out in full, so that no slash list is open
// when it is sent: the poll it describes, else null.
export function typedPoll(text: string): { question: string; options: string[] } | null {
  const word = SLASH_WORD.exec(text)?.[0];
  if (word?.toLowerCase() !== '/poll') return null;
  const rest = text.slice(word.length);
  if (rest !== '' && !/^\s/.test(rest)) return null;
  return pollPrefill(rest.trimStart());
}

function pollPrefill(rest: string): { question: string; options: string[] } {
  if (!rest.trim()) return { question: '', options: ['', ''] };
  const [question, ...given] = rest.split('|').map((piece) => piece.trim());
  // A poll has as many options as there are marks to vote by.
  const options = given.slice(0, POLL_MARKS.length);
  while (options.length < 2) options.push('');
  return { question, options };
}

// The formatting buttons: the selection (or a placeholder) wrapped; the quote
// prefixes every line instead.
export type FormatStyle = 'bold' | 'italic' | 'code' | 'pre' | 'quote';

const FORMATS: Readonly<Record<FormatStyle, { prefix: string; suffix: string; placeholder: string }>> = {
  bold: { prefix: '**', suffix: '**', placeholder: 'жирный' },
  italic: { prefix: '*', suffix: '*', placeholder: 'курсив' },
  code: { prefix: '`', suffix: '`', placeholder: 'код' },
  pre: { prefix: '```\n', suffix: '\n```', placeholder: 'код' },
  quote: { prefix: '> ', suffix: '', placeholder: 'текст' },
};

export function applyFormat(style: FormatStyle, text: string, start: number, end: number): TextEdit {
  const { prefix, suffix, placeholder } = FORMATS[style];
  const chosen = text.slice(start, end) || placeholder;
  const before = text.slice(0, start);
  const after = text.slice(end);
  if (style === 'quote') {
    const quoted = chosen
      .split('\n')
      .map((line) => `> ${line}`)
      .join('\n');
    return { text: before + quoted + after, selection: [before.length + 2, before.length + quoted.length] };
  }
  const inserted = wrapped(prefix, chosen, suffix);
  return {
    text: before + inserted.text + after,
    selection: [before.length + inserted.selection[0], before.length + inserted.selection[1]],
  };
}
