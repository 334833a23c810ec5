// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contact, message } from '../test/fixtures';
import { activityBars, activityCounts, contactDisplayName, presenceLine } from './profileFacts';
import { foldersInUse } from './contactFolders';

const NOW = 1_700_000_000;
const DAY_MS = 86_400_000;

describe('presence line', () => {
  it.each([
    ['online', { status: 'online', last_seen: NOW - 99_999 }, 'В сети'],
    ['never seen', { last_seen: null }, 'не в сети'],
    ['seen at 0', { last_seen: 0 }, 'не в сети'],
    ['59 s ago', { last_seen: NOW - 59 }, 'был(а) в сети только что'],
    ['60 s ago', { last_seen: NOW - 60 }, 'был(а) в сети 1 мин назад'],
    ['3,599 s ago', { last_seen: NOW - 3_599 }, 'был(а) в сети 59 мин назад'],
    ['3,600 s ago', { last_seen: NOW - 3_600 }, 'был(а) в сети 1 ч назад'],
    ['86,399 s ago', { last_seen: NOW - 86_399 }, 'был(а) в сети 23 ч назад'],
    ['exactly a day ago', { last_seen: NOW - 86_400 }, 'был(а) в сети 1 д назад'],
  ])('%s', (_, fields, line) => {
    expect(presenceLine(contact('k', fields), NOW)).toBe(line);
  });
});

describe('activity', () => {
  const now = 20_000 * DAY_MS + 3_600_000;
  const at = (daysAgo: number, id = daysAgo) => message(id, { timestamp: (now - daysAgo * DAY_MS) / 1000 });

  it('counts UTC days, oldest first and today last, and leaves out older and future days', () => {
    const messages = [at(0, 1), at(0, 2), at(1), at(6), at(7), at(-1)];
    expect(activityCounts(messages, now)).toEqual([1, 0, 0, 0, 0, 1, 2]);
  });

  it('a message just after midnight UTC counts for today', () => {
    const midnight = message(1, { timestamp: (20_000 * DAY_MS) / 1000 });
    expect(activityCounts([midnight], now)).toEqual([0, 0, 0, 0, 0, 0, 1]);
  });

  it.each([
    ['only today: a full bar and six empty ones', [0, 0, 0, 0, 0, 0, 5], [0, 0, 0, 0, 0, 0, 100]],
    ['one beside a hundred: at least 8 %', [1, 100, 0, 0, 0, 0, 0], [8, 100, 0, 0, 0, 0, 0]],
    ['halves round to whole per cent', [1, 3, 0, 0, 0, 0, 0], [33, 100, 0, 0, 0, 0, 0]],
    ['no messages at all', [0, 0, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0]],
  ])('bars: %s', (_, days, heights) => {
    expect(activityBars(days).map((bar) => bar.heightPercent)).toEqual(heights);
  });

  it('fades small days and greys empty ones', () => {
    expect(activityBars([0, 1, 4]).map((bar) => bar.opacity)).toEqual([0.3, 0.8125, 1]);
  });
});

describe('names and folders', () => {
  it.each([
    ['an alias before the nickname', { local_alias: 'Рыжая' }, 'Рыжая'],
    ['the nickname without an alias', { local_alias: null }, 'nick-k'],
  ])('shows %s', (_, fields, name) => {
    expect(contactDisplayName(contact('k', fields))).toBe(name);
  });

  it('offers each folder in use once, in code unit order, favourites included', () => {
    const contacts = [
      contact('a', { local_folder: 'Работа' }),
      contact('b', { local_folder: 'Zoo', is_favorite: true }),
      contact('c', { local_folder: 'Работа' }),
      contact('d', { local_folder: '' }),
      contact('e', { local_folder: 'alpha' }),
    ];
    expect(foldersInUse(contacts)).toEqual(['Zoo', 'alpha', 'Работа']);
  });
});
