// The nickname the service's profile holds for a restored key. The profile can
// be read only once the device is signed in with that key, which the restore
// itself starts; until then, or when the profile has none, the user names it.
import type { Unlisten } from '../bridge/ipc';
import { serverGetUser, serverStatus } from '../native/commands';
import { listenNative } from '../native/events';

// Calls `found` at most once, with a non-empty nickname; the returned function
// stops the watch.
export function watchProfileNickname(publicKey: string, found: (nickname: string) => void): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  const stop = () => {
    stopped = true;
    unlisten?.();
    unlisten = null;
  };

  const lookUp = async () => {
    if (stopped) return;
    const status = await serverStatus().catch(() => null);
    if (stopped || !status?.authenticated || status.public_key !== publicKey) return;
    const user = await serverGetUser(publicKey).catch(() => null);
    const nickname = user?.public_key === publicKey ? (user.nickname ?? '').trim() : '';
    if (stopped || !nickname) return;
    stop();
    found(nickname);
  };

  // Subscribed before the first look-up, so a session that comes up in between is seen.
  void listenNative('server-connected', lookUp).then((remove) => {
    if (stopped) remove();
    else {
      unlisten = remove;
      void lookUp();
    }
  });
  return stop;
}
