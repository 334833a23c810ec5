// The onboarding card's state and what its buttons do. Every command failure
// ends as the error line of the current step; nothing here throws.
import { useCallback, useEffect, useRef, useState } from 'react';
import * as native from '../native/commands';
import type { IdentityRecord, ServerUser } from '../native/records';
import { useAppStoreApi } from '../store/StoreContext';
import type { StoreIdentity } from '../store/types';
import { checkDevice } from './accountIdentity';
import { watchProfileNickname } from './profileNickname';

export type Step = 'name' | 'keys' | 'import' | 'email-login' | 'email-register' | 'totp';

// A key restored without a name, waiting for one.
interface Naming {
  key: string;
  publicKey: string;
  account?: StoreIdentity;
}

// A signed-in account whose key pair is not on this device yet.
export interface AccountRestore {
  account: StoreIdentity;
  replacesKey: boolean;
}

const LOGIN_FAILED = 'Неверные данные или сервер недоступен';
const errorText = (reason: unknown) => String(reason);
// Kept in the encrypted database; a failed write loses only the e-mail shown
// in the settings after the next start.
const rememberEmail = (email: string) => void native.saveRememberedEmail(email).catch(() => {});

export function useOnboardingFlow() {
  const store = useAppStoreApi();
  const [step, setStep] = useState<Step>('name');
  const stepRef = useRef<Step>('name');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [publicKey, setPublicKey] = useState('');
  // The exported secret lives only while the keys step shows.
  const [privateKey, setPrivateKey] = useState('');
  const [tempToken, setTempToken] = useState('');
  const [totpCode, setTotpCode] = useState('');
  const [accountRestore, setAccountRestore] = useState<AccountRestore | null>(null);
  const [replaceAsked, setReplaceAsked] = useState(false);
  const [naming, setNaming] = useState<Naming | null>(null);
  // The identity the device still keeps (an emptied database, a sign-out): the
  // first step offers to carry on with it and asks before a new one replaces it.
  const [storedKey, setStoredKey] = useState('');
  const [createAsked, setCreateAsked] = useState(false);

  useEffect(() => {
    let live = true;
    native
      .getStoredIdentity()
      .then((stored) => {
        if (live && typeof stored?.public_key === 'string') setStoredKey(stored.public_key);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  const goTo = useCallback((next: Step) => {
    if (stepRef.current === 'keys' && next !== 'keys') setPrivateKey('');
    if (next === 'name') setAccountRestore(null);
    setNaming(null);
    stepRef.current = next;
    setStep(next);
    setError('');
    setReplaceAsked(false);
  }, []);

  const enterMain = useCallback(
    (identity: StoreIdentity) => {
      store.getState().setIdentity(identity);
      store.getState().setPage('main');
    },
    [store],
  );

  const showKeys = useCallback(
    (identity: IdentityRecord) => {
      setPublicKey(identity.public_key);
      goTo('keys');
      native
        .exportKeys()
        .then((secret) => {
          if (stepRef.current === 'keys') setPrivateKey(secret);
        })
        .catch(() => {});
    },
    [goTo],
  );

  // Runs one button's work with the busy flag held. Enter in a field still
  // reaches here while the button is disabled, and a second run would invoke
  // the command again (a second identity, a second sign-in).
  const busyRef = useRef(false);
  const run = useCallback(async (work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    // Each attempt starts without the last one's error.
    setError('');
    try {
      await work();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const create = (nickname: string) => {
    const name = nickname.trim();
    if (!name) return setError('Введите никнейм');
    if (storedKey && !createAsked) return setCreateAsked(true);
    const replaceStored = createAsked;
    setCreateAsked(false);
    return run(async () => {
      try {
        const identity = await native.createIdentity(name, { replaceStored });
        showKeys(identity);
        store.getState().setIdentity(identity);
      } catch (reason) {
        setError(errorText(reason));
      }
    });
  };

  const finishSignIn = async (user: ServerUser) => {
    const device = await native.getIdentity().catch(() => null);
    const check = checkDevice(user, device);
    if (check.kind === 'ready') return enterMain(check.identity);
    // A sign-out leaves the key on the device: when it is this very account's key,
    // it is taken up again instead of being asked for.
    if (!check.replacesKey && storedKey && storedKey === check.account.public_key) {
      const resumed = await native.resumeStoredIdentity(check.account.nickname || storedKey.slice(0, 10));
      return enterMain({ ...check.account, public_key: resumed.public_key });
    }
    goTo('import');
    setAccountRestore({ account: check.account, replacesKey: check.replacesKey });
  };

  // Adopts the key under the given name and enters the main page. A refused key
  // shows its reason and leaves the device as it was.
  const adoptKey = async (key: string, nickname: string | undefined, account: StoreIdentity | undefined) => {
    try {
      const identity = await native.importKeys(key, { nickname, expectedPublicKey: account?.public_key || undefined });
      if (!identity.nickname) {
        setNaming({ key, publicKey: identity.public_key, account });
        return;
      }
      enterMain(account ? { ...account, nickname: identity.nickname, public_key: identity.public_key } : identity);
    } catch (reason) {
      const text = errorText(reason);
      setError(text === native.IMPORT_KEY_MISMATCH ? 'Неверный ключ: это не ключ вашего аккаунта' : `Неверный ключ: ${text}`);
    }
  };

  const restore = (encoded: string) => {
    const key = encoded.trim();
    if (!key) return setError('Вставьте приватный ключ');
    // Replacing another identity makes what was sealed to it unreadable.
    if (accountRestore?.replacesKey && !replaceAsked) {
      setError('');
      return setReplaceAsked(true);
    }
    setReplaceAsked(false);
    const account = accountRestore?.account;
    return run(() => adoptKey(key, account?.nickname || undefined, account));
  };

  // The restored key has no name yet: the profile's, once the service answers,
  // or the one the user types first.
  useEffect(() => {
    if (!naming) return;
    return watchProfileNickname(naming.publicKey, (nickname) => {
      void run(() => adoptKey(naming.key, nickname, naming.account));
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one watch per key to be named, whatever else renders meanwhile
  }, [naming]);

  const nameRestored = (nickname: string) => {
    const name = nickname.trim();
    if (!name) return setError('Введите никнейм');
    if (!naming) return;
    return run(() => adoptKey(naming.key, name, naming.account));
  };

  const cancelReplace = () => setReplaceAsked(false);
  const cancelCreate = () => setCreateAsked(false);

  const resume = (nickname: string) => {
    const name = nickname.trim();
    if (!name) return setError('Введите никнейм');
    return run(async () => {
      try {
        enterMain(await native.resumeStoredIdentity(name));
      } catch (reason) {
        setError(errorText(reason));
      }
    });
  };

  const emailLogin = (login: string, password: string) => {
    const id = login.trim();
    if (!id || !password) return setError('Заполните все поля');
    return run(async () => {
      let answer;
      try {
        answer = await native.serverEmailLogin(id, password);
      } catch {
        setError(LOGIN_FAILED);
        return;
      }
      if (answer.totp_required) {
        setTempToken(answer.temp_token ?? '');
        setTotpCode('');
        goTo('totp');
      } else if (answer.user) {
        rememberEmail(answer.user.email ?? '');
        await finishSignIn(answer.user);
      } else {
        // A refusal comes as an answer of its own; whatever the service's reason (in
        // its own words and language), the user reads one Russian line.
        setError(LOGIN_FAILED);
      }
    });
  };

  const verifyTotp = () => {
    if (!/^\d{6}$/.test(totpCode)) return setError('Введите 6-значный код');
    return run(async () => {
      let answer;
      try {
        answer = await native.serverTotpVerify(tempToken, totpCode);
      } catch {
        setError('Неверный код');
        return;
      }
      if (answer.user) await finishSignIn(answer.user);
      else setError('Неверный код');
    });
  };

  const register = (email: string, username: string, password: string) => {
    const mail = email.trim();
    const name = username.trim();
    if (!mail || !name || !password) return setError('Заполните все поля');
    return run(async () => {
      try {
        // The key pair stays on the device whatever the server answers.
        const identity = await native.createIdentity(name);
        const answer = await native.serverEmailRegister(identity.public_key, mail, name, password);
        if (!answer.user && !answer.token) {
          setError(answer.error || 'Ошибка регистрации');
          return;
        }
        store.getState().setIdentity({ ...identity, has_identity: true, email: mail });
        rememberEmail(mail);
        showKeys(identity);
      } catch (reason) {
        // The kept key is not replaced from here: the first step asks for that.
        setError(
          errorText(reason) === native.STORED_IDENTITY_KEPT
            ? 'На этом устройстве сохранён ключ: вернитесь назад и продолжите с ним'
            : errorText(reason),
        );
      }
    });
  };

  const done = () => {
    setPrivateKey('');
    store.getState().setPage('main');
  };

  return {
    step,
    busy,
    error,
    publicKey,
    privateKey,
    totpCode,
    setTotpCode: (typed: string) => setTotpCode(typed.replace(/\D/g, '').slice(0, 6)),
    accountRestore,
    replaceAsked,
    storedKey,
    createAsked,
    resume,
    cancelCreate,
    naming: naming !== null,
    nameRestored,
    goTo,
    create,
    restore,
    cancelReplace,
    emailLogin,
    verifyTotp,
    register,
    done,
  };
}

export type OnboardingFlow = ReturnType<typeof useOnboardingFlow>;
