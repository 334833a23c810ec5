import type { IdentityRecord, ServerUser } from '../native/records';
import type { StoreIdentity } from '../store/types';

// What the device must hold before a signed-in account can be used: its key
// pair signs every message, so the account's key must be the device's.
export type DeviceCheck =
  { kind: 'ready'; identity: StoreIdentity } | { kind: 'restore'; account: StoreIdentity; replacesKey: boolean };

export function accountIdentity(user: ServerUser): StoreIdentity {
  return {
    nickname: user.nickname ?? '',
    public_key: user.public_key ?? '',
    email: user.email ?? '',
    has_identity: true,
  };
}

export function checkDevice(user: ServerUser, device: IdentityRecord | null): DeviceCheck {
  const account = accountIdentity(user);
  const deviceKey = device?.has_identity ? device.public_key : '';
  if (deviceKey && (!account.public_key || deviceKey === account.public_key)) {
    return { kind: 'ready', identity: { ...account, public_key: deviceKey } };
  }
  return { kind: 'restore', account, replacesKey: deviceKey !== '' };
}
