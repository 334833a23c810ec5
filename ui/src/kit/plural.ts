// The form of a Russian word after a number, by the language's own plural rules:
// "1 голос", "3 голоса", "5 голосов", "11 голосов", "21 голос", "0 голосов".
export interface WordForms {
  one: string; // 1, 21, 101
  few: string; // 2–4, 22–24
  many: string; // 0, 5–20, 25–30; also what a fraction would take
}

const rules = new Intl.PluralRules('ru');

export function wordFor(count: number, forms: WordForms): string {
  const category = rules.select(count);
  if (category === 'one') return forms.one;
  return category === 'few' ? forms.few : forms.many;
}

// The number and its word: "3 голоса".
export const counted = (count: number, forms: WordForms): string => `${count} ${wordFor(count, forms)}`;

// Votes, counted alike by chat polls and organisation polls.
export const VOTE_WORDS: WordForms = { one: 'голос', few: 'голоса', many: 'голосов' };
