import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MeetingTiles } from './MeetingTiles';

afterEach(cleanup);

const stream = () => ({ getVideoTracks: () => [] }) as unknown as MediaStream;

function tiles(participants: Array<{ user_pk: string; nickname?: string | null }>, streamKeys: string[] = []) {
  const { container } = render(
    <MeetingTiles
      myKey="my-key"
      roster={{ participants, members: [{ user_pk: 'KeyMemberOnly1234', nickname: 'Вера' }] }}
      ownStream={null}
      sharing={false}
      handRaised={false}
      raisedHands={new Set(['KeyMemberOnly1234'])}
      streams={new Map(streamKeys.map((key) => [key, stream()]))}
    />,
  );
  const grid = container.querySelector('.meeting-grid') as HTMLElement;
  return {
    names: [...container.querySelectorAll('.meeting-tile')].map((tile) => [
      (tile as HTMLElement).dataset.key,
      tile.querySelector('.meeting-tile-name')?.textContent,
    ]),
    columns: grid.style.getPropertyValue('--meeting-columns'),
    rows: grid.style.getPropertyValue('--meeting-rows'),
  };
}

describe('the meeting tiles', () => {
  it('names a participant by the record, else by the member list, else by the key', () => {
    const shown = tiles([
      { user_pk: 'my-key', nickname: 'Я' },
      { user_pk: 'KeyNamed12345678', nickname: 'Берёза' },
      { user_pk: 'KeyMemberOnly1234', nickname: null },
      { user_pk: 'KeyStranger12345' },
    ]);
    expect(shown.names).toEqual([
      ['my-key', 'Вы'],
      ['KeyNamed12345678', 'Берёза'],
      ['KeyMemberOnly1234', 'Вера ✋'],
      ['KeyStranger12345', 'KeyStran'],
    ]);
  });

  it.each([
    [[], 1, 1, 2],
    [['a', 'b'], 0, 2, 2],
    [['a', 'b'], 2, 2, 3],
    [['a', 'b', 'c'], 3, 3, 3],
  ])('with the streams %j and %i others without, draws %i columns of %i rows', (streamKeys, withoutStream, columns, rows) => {
    const others = Array.from({ length: withoutStream }, (_, index) => ({
      user_pk: `quiet-${index}`,
      nickname: `Тихий ${index}`,
    }));
    const shown = tiles([{ user_pk: 'my-key' }, ...streamKeys.map((key) => ({ user_pk: key })), ...others], streamKeys);
    expect([shown.columns, shown.rows]).toEqual([String(columns), String(rows)]);
  });
});
