// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { applyFormat, applyMention, matchingCommands, mentionAt, runSlashCommand, slashQuery, typedPoll } from './slashCommands';

const ids = (query: string) => matchingCommands(query).map((command) => command.id);
const selected = (edit: { text: string; selection: [number, number] }) => edit.text.slice(...edit.selection);

describe('slash detection', () => {
  it.each([
    ['/po', 2, 'po'],
    ['/жир текст', 4, 'жир'],
    ['/', 1, ''],
    ['/bold hello', 11, null],
    ['a /bold', 7, null],
    ['/b1', 3, null],
  ])('%s with the caret at %i gives %s', (text, caret, query) => {
    expect(slashQuery(text, caret)).toBe(query);
  });

  it.each([
    ['po', ['poll']],
    ['жир', ['bold']],
    ['', ['bold', 'italic', 'code', 'pre', 'quote', 'meet', 'tasks', 'kudos', 'announce', 'poll']],
    ['ОБЪ', ['announce']],
    ['zz', []],
  ])('the query %j lists %j', (query, expected) => {
    expect(ids(query)).toEqual(expected);
  });
});

describe('running a command', () => {
  it.each([
    ['bold', '/bold hello', '**hello**', 'hello'],
    ['bold', '/bold', '**жирный**', 'жирный'],
    ['italic', '/italic', '*курсив*', 'курсив'],
    ['code', '/code x', '`x`', 'x'],
    ['pre', '/pre', '```\nкод\n```', 'код'],
    ['quote', '/quote', '> текст', 'текст'],
    ['kudos', '/kudos', '[kudos] @коллега', '@коллега'],
    ['kudos', '/kudos @Анна молодец ', '[kudos] @Анна молодец', '@Анна молодец'],
    ['announce', '/announce Итоги', '[announce:Итоги]  ', ''],
    ['tasks', '/tasks later', 'later', ''],
  ])('%s on %j gives %j with %j selected', (id, text, result, selection) => {
    const { edit } = runSlashCommand(id, text);
    expect(edit.text).toBe(result);
    expect(selected(edit)).toBe(selection);
  });

  it('places the caret right after the announcement title', () => {
    const head = '[announce:Объявление]';
    expect(runSlashCommand('announce', '/announce').edit.selection).toEqual([head.length, head.length]);
  });

  it.each([
    ['/poll Итоги? | Да | Нет', { question: 'Итоги?', options: ['Да', 'Нет'] }],
    ['/poll Итоги?', { question: 'Итоги?', options: ['', ''] }],
    ['/poll', { question: '', options: ['', ''] }],
    ['/poll Q|1|2|3|4|5|6|7', { question: 'Q', options: ['1', '2', '3', '4', '5', '6'] }],
  ])('%j opens the poll dialog with %j', (text, poll) => {
    const result = runSlashCommand('poll', text);
    expect(result).toMatchObject({ action: 'poll', poll, edit: { text: '' } });
  });

  it.each([
    ['/poll Итоги? | Да | Нет', { question: 'Итоги?', options: ['Да', 'Нет'] }],
    ['/POLL\tИтоги? | Да', { question: 'Итоги?', options: ['Да', ''] }],
    ['/poll', { question: '', options: ['', ''] }],
    ['/polling Итоги? | Да | Нет', null],
    ['/poll? | Да | Нет', null],
    ['Итоги /poll | Да | Нет', null],
  ])('the typed-out line %j is the poll %j', (text, poll) => {
    expect(typedPoll(text)).toEqual(poll);
  });
});

describe('mentions', () => {
  it.each([
    ['привет @Бо', 10, { query: 'Бо', start: 7 }],
    ['@', 1, { query: '', start: 0 }],
    ['mail a@b c', 10, null],
    ['@Бо рис', 7, null],
  ])('%j at %i', (text, caret, expected) => {
    expect(mentionAt(text, caret)).toEqual(expected);
  });

  it('puts the nickname and a space in place of the query, keeping the rest', () => {
    const edit = applyMention('эй @Бо, как дела', 3, 6, 'Борис');
    expect(edit.text).toBe('эй @Борис , как дела');
    expect(edit.selection).toEqual([10, 10]);
  });
});

describe('formatting buttons', () => {
  it('wraps the selection and selects it without the marks', () => {
    const edit = applyFormat('bold', 'a word b', 2, 6);
    expect(edit.text).toBe('a **word** b');
    expect(selected(edit)).toBe('word');
  });

  it('wraps the placeholder when nothing is selected', () => {
    expect(selected(applyFormat('code', 'x', 1, 1))).toBe('код');
  });

  it('quotes every line of the selection', () => {
    const edit = applyFormat('quote', 'one\ntwo', 0, 7);
    expect(edit.text).toBe('> one\n> two');
    expect(selected(edit)).toBe('one\n> two');
  });
});
