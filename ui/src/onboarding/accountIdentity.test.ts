// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { checkDevice } from './accountIdentity';

const user = { nickname: 'Медведь', public_key: 'AccountKey', email: 'bear@example.org' };
const device = (public_key: string) => ({ nickname: 'local', public_key, has_identity: public_key !== '' });
const account = { nickname: 'Медведь', public_key: 'AccountKey', email: 'bear@example.org', has_identity: true };

describe('checkDevice', () => {
  it.each([
    ['the account key', device('AccountKey'), { kind: 'ready', identity: account }],
    ['no key pair', device(''), { kind: 'restore', account, replacesKey: false }],
    ['no answer', null, { kind: 'restore', account, replacesKey: false }],
    ['another key', device('OtherKey'), { kind: 'restore', account, replacesKey: true }],
  ])('a device with %s', (_label, onDevice, expected) => {
    expect(checkDevice(user, onDevice)).toEqual(expected);
  });

  it('takes the device key when the account names none', () => {
    expect(checkDevice({ nickname: 'Медведь' }, device('DeviceKey'))).toEqual({
      kind: 'ready',
      identity: { nickname: 'Медведь', public_key: 'DeviceKey', email: '', has_identity: true },
    });
  });
});
