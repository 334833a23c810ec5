// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { messageForm, pollContent, votePercent, voteWord } from './messageForms';

describe('message forms', () => {
  it.each([
    ['[announce:Итоги] ', { kind: 'announcement', title: 'Итоги', body: '' }],
    ['[announce:Итоги]\n  Всё **хорошо**', { kind: 'announcement', title: 'Итоги', body: 'Всё **хорошо**' }],
    ['[announce:без конца', { kind: 'text' }],
    ['[kudos]Анна', { kind: 'kudos', recipient: 'Анна', message: '' }],
    ['[kudos] @Анна  Отличная работа! ', { kind: 'kudos', recipient: '@Анна', message: 'Отличная работа!' }],
    ['[poll:Вопрос|Да]', { kind: 'text' }],
    ['[poll: Обед? | Да | Нет ] хвост', { kind: 'poll', question: 'Обед?', options: ['Да', 'Нет'] }],
    ['[poll:Обед?|Да|Нет', { kind: 'text' }],
    ['просто **текст**', { kind: 'text' }],
    ['[kudos][announce:x]', { kind: 'kudos', recipient: '[announce:x]', message: '' }],
  ])('%j is %j', (content, form) => {
    expect(messageForm(content)).toEqual(form);
  });

  it('writes a poll with the trimmed question and the options that are not blank', () => {
    expect(pollContent(' Обед? ', ['Да', '  ', 'Нет '])).toBe('[poll:Обед?|Да|Нет ]');
    expect(messageForm(pollContent('Обед?', ['Да', 'Нет']))).toEqual({ kind: 'poll', question: 'Обед?', options: ['Да', 'Нет'] });
  });

  it.each([
    [0, 'голосов'],
    [1, 'голос'],
    [3, 'голоса'],
    [5, 'голосов'],
    [7, 'голосов'],
    [21, 'голос'],
    [13, 'голосов'],
  ])('%i votes are counted in "%s"', (total, word) => {
    expect(voteWord(total)).toBe(word);
  });

  it('rounds shares and gives 0 for no votes', () => {
    expect([votePercent(1, 3), votePercent(2, 3), votePercent(0, 0)]).toEqual([33, 67, 0]);
  });
});
