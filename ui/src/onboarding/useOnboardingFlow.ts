// The onboarding card's state and what its buttons do. Every command failure
// ends as the error line of the current step; nothing here throws.
import { useCallback, useRef, useState } from 'react';
import * as native from '../native/commands';
import type { IdentityRecord, ServerUser } from '../native/records';
import { writeLocal } from '../prefs/localPrefs';
import { useAppStoreApi } from '../store/StoreContext';
import type { StoreIdentity } from '../store/types';
import { checkDevice } from './accountIdentity';

export type Step = 'name' | 'keys' | 'import' | 'email-login' | 'email-register' | 'totp';

// A signed-in account whose key pair is not on this device yet.
export interface AccountRestore {
  account: StoreIdentity;
  replacesKey: boolean;
}

const EMAIL_KEY = 'lumora_email';
const errorText = (reason: unknown) => String(reason);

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

  const goTo = useCallback((next: Step) => {
    if (stepRef.current === 'keys' && next !== 'keys') setPrivateKey('');
    if (next === 'name') setAccountRestore(null);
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
    return run(async () => {
      try {
        const identity = await native.createIdentity(name);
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
    goTo('import');
    setAccountRestore({ account: check.account, replacesKey: check.replacesKey });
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
    return run(async () => {
      try {
        if (!accountRestore) {
          enterMain(await native.importKeys(key));
          return;
        }
        const { account } = accountRestore;
        const identity = await native.importKeys(key, account.nickname);
        if (account.public_key && identity.public_key !== account.public_key) {
          setAccountRestore({ account, replacesKey: true });
          setError('Неверный ключ: это не ключ вашего аккаунта');
          return;
        }
        enterMain({ ...account, public_key: identity.public_key });
      } catch (reason) {
        setError(`Неверный ключ: ${errorText(reason)}`);
      }
    });
  };

  const cancelReplace = () => setReplaceAsked(false);

  const emailLogin = (login: string, password: string) => {
    const id = login.trim();
    if (!id || !password) return setError('Заполните все поля');
    return run(async () => {
      let answer;
      try {
        answer = await native.serverEmailLogin(id, password);
      } catch {
        setError('Неверные данные или сервер недоступен');
        return;
      }
      if (answer.totp_required) {
        setTempToken(answer.temp_token ?? '');
        setTotpCode('');
        goTo('totp');
      } else if (answer.user) {
        writeLocal(EMAIL_KEY, answer.user.email ?? '');
        await finishSignIn(answer.user);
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
        writeLocal(EMAIL_KEY, mail);
        showKeys(identity);
      } catch (reason) {
        setError(errorText(reason));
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
