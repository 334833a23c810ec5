// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { plainPreview, plainText } from './plainText';

describe('plainText', () => {
  it.each([
    ['**жирный** и *курсив*', 'жирный и курсив'],
    ['~~зачёркнуто~~ **a https://example.org b**', 'зачёркнуто a https://example.org b'],
    ['`**не жирный**` рядом **жирный**', '**не жирный** рядом жирный'],
    ['# Заголовок\n> цитата\n- пункт\n12. пункт', 'Заголовок\nцитата\nпункт\nпункт'],
    ['до ```js\nconst a = 1;``` после', 'до const a = 1; после'],
    // What the renderer shows as typed stays as typed.
    ['**без конца', '**без конца'],
    ['#тег и 2*3*4', '#тег и 234'],
    ['```без конца', '```без конца'],
  ])('reads %j as %j', (text, plain) => {
    expect(plainText(text)).toBe(plain);
  });

  it('keeps the own prefix of a preview and reads the rest as markup', () => {
    expect(plainPreview('Вы: # **Важно**')).toBe('Вы: Важно');
    expect(plainPreview('> Вы: *текст*')).toBe('Вы: текст');
  });
});
