// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseInvitation } from './invitation';

const KEY44 = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';
const alnum = (length: number) => 'Ab3'.repeat(20).slice(0, length);

describe('parseInvitation', () => {
  it.each([
    // invitation texts
    [`Lumora | Лиса | ${KEY44}`, { pk: KEY44, nick: 'Лиса' }],
    [`  Lumora | Лиса | ${KEY44}  `, { pk: KEY44, nick: 'Лиса' }],
    [`LUMORA|Лиса|${KEY44}`, { pk: KEY44, nick: 'Лиса' }],
    [`Lumora | Лиса | ${KEY44} | @fox`, { pk: KEY44, nick: 'Лиса' }],
    [`Lumora |\n Лиса\n|\n${KEY44}`, { pk: KEY44, nick: 'Лиса' }],
    [`Lumora | A | B | ${KEY44}`, { pk: KEY44, nick: 'A | B' }],
    [`Lumora | Лиса Патрикеевна | ${alnum(20)}`, { pk: alnum(20), nick: 'Лиса Патрикеевна' }],
    // a blank is a nickname too, and trims away
    [`Lumora | | ${KEY44}`, { pk: KEY44, nick: '' }],
    // parameter links
    [`lumora://add?pk=${alnum(21)}`, { pk: alnum(21), nick: '' }],
    [`lumora://add?pk=${KEY44}&nick=%D0%9B%D0%B8%D1%81%D0%B0+%D0%9F`, { pk: KEY44, nick: 'Лиса П' }],
    [`lumora://?nick=x&pk=${KEY44}`, { pk: KEY44, nick: 'x' }],
    // add links keep whatever follows, unchanged
    [`lumoraim://add/${'x-y_z'.repeat(5)}`, { pk: 'x-y_z'.repeat(5), nick: '' }],
    // bare keys
    [alnum(40), { pk: alnum(40), nick: '' }],
    [KEY44, { pk: KEY44, nick: '' }],
  ])('reads %j', (text, expected) => {
    expect(parseInvitation(text)).toEqual(expected);
  });

  it.each([
    [''],
    ['   '],
    [`Lumora | Лиса | ${alnum(19)}`],
    [`Lumora | Лиса | ${KEY44}!`],
    [`Lumor | Лиса | ${KEY44}`],
    [`lumora://add?pk=${alnum(20)}`],
    ['lumora://add?nick=Лиса'],
    [`lumora://bad host/?pk=${KEY44}`],
    [`lumoraim://add/${alnum(20)}`],
    [alnum(39)],
    [`${alnum(20)} ${alnum(20)}`],
  ])('does not recognise %j', (text) => {
    expect(parseInvitation(text)).toBeNull();
  });

  it('refuses a long pasted text with runs of blanks in the time of any text of its length', () => {
    const length = 40_000;
    const blanks = `Lumora |x${' '.repeat(length)}y`;
    const words = 'привет '.repeat(blanks.length / 7 + 1).slice(0, blanks.length);
    const fastest = (text: string) => {
      let best = Infinity;
      for (let run = 0; run < 5; run += 1) {
        const start = performance.now();
        expect(parseInvitation(text)).toBeNull();
        best = Math.min(best, performance.now() - start);
      }
      return best;
    };
    // Backtracking over the blanks takes seconds here.
    expect(fastest(blanks)).toBeLessThan(50 * fastest(words) + 5);
  });
});
