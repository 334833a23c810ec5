import { describe, expect, it } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { settings } from '../test/fixtures';
import { saveShortId, shortIdError, SHORT_ID_ERROR } from './shortId';

describe('short id', () => {
  it.each([
    ['', null],
    ['abc', null],
    ['Polar_Bear', null],
    ['ab', SHORT_ID_ERROR],
    ['polarbear01', SHORT_ID_ERROR],
    ['a-b', SHORT_ID_ERROR],
    ['мишка', SHORT_ID_ERROR],
  ])('%j gives %j', (value, error) => {
    expect(shortIdError(value)).toBe(error);
  });

  it('stores the id in the whole settings record', async () => {
    const bridge = installFakeBridge()
      .answer('get_settings', settings({ nickname: 'Медведь', away_message: 'ушёл' }))
      .answer('save_settings', null);
    await saveShortId('bear');
    expect(bridge.callsOf('save_settings')).toEqual([
      { settings: settings({ nickname: 'Медведь', away_message: 'ушёл', custom_id: 'bear' }) },
    ]);
  });

  it('stores nothing when the settings cannot be read', async () => {
    const bridge = installFakeBridge().fail('get_settings', 'database is locked').answer('save_settings', null);
    await expect(saveShortId('bear')).rejects.toBe('database is locked');
    expect(bridge.callsOf('save_settings')).toEqual([]);
  });
});
