import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { OnboardingPage } from './OnboardingPage';

let store: AppStore;
let bridge: FakeBridge;

const type = (placeholder: string, text: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: text } });
const pressEnter = (placeholder: string) => fireEvent.keyDown(screen.getByPlaceholderText(placeholder), { key: 'Enter' });
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

async function flush() {
  await act(async () => settle(20));
}

beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge();
  store = createAppStore();
  render(
    <StoreProvider store={store}>
      <OnboardingPage />
    </StoreProvider>,
  );
});

afterEach(cleanup);

describe('OnboardingPage', () => {
  // Each step's field where Enter submits, reached from the first step, and the
  // command its submit invokes.
  const steps: Array<{ step: string; command: string; reach(): Promise<void>; field: string }> = [
    {
      step: 'name',
      command: 'create_identity',
      field: 'Ваш никнейм',
      reach: async () => {
        type('Ваш никнейм', 'Медведь');
      },
    },
    {
      step: 'email-login',
      command: 'server_email_login',
      field: 'Пароль',
      reach: async () => {
        click('Войти через email');
        type('Email или имя пользователя', 'bear');
        type('Пароль', 'secret');
      },
    },
    {
      step: 'email-register',
      command: 'create_identity',
      field: 'Пароль (минимум 8 символов)',
      reach: async () => {
        click('Зарегистрироваться');
        type('Email', 'bear@example.org');
        type('Имя пользователя', 'bear');
        type('Пароль (минимум 8 символов)', 'secret-pass');
      },
    },
    {
      step: 'totp',
      command: 'server_totp_verify',
      field: '000000',
      reach: async () => {
        bridge.answer('server_email_login', { totp_required: true, temp_token: 'temp' });
        click('Войти через email');
        type('Email или имя пользователя', 'bear');
        type('Пароль', 'secret');
        click('Войти');
        await flush();
        type('000000', '123456');
      },
    },
  ];

  it.each(steps)('invokes $command once when Enter is pressed again in step $step while it runs', async (row) => {
    const pending = deferred<unknown>();
    await row.reach();
    bridge.answer(row.command, () => pending.promise);
    pressEnter(row.field);
    await flush();
    pressEnter(row.field);
    await flush();
    expect(bridge.callsOf(row.command)).toHaveLength(1);
    await act(async () => pending.reject('stop'));
  });
});

const OWN_KEY = 'OwnPublicKey111';
const account = { nickname: 'Медведь', public_key: OWN_KEY, email: 'bear@example.org' };

async function signIn(answer: unknown) {
  bridge.answer('server_email_login', answer);
  click('Войти через email');
  type('Email или имя пользователя', 'bear');
  type('Пароль', 'secret');
  click('Войти');
  await flush();
}

const alertText = () => screen.queryByRole('alert')?.textContent ?? null;

describe('e-mail sign-in', () => {
  it.each([
    { answer: { error: 'invalid credentials' }, shown: 'Неверные данные или сервер недоступен' },
    { answer: { error: 'account locked' }, shown: 'Неверные данные или сервер недоступен' },
    { answer: {}, shown: 'Неверные данные или сервер недоступен' },
    { answer: { error: 42 }, shown: 'Неверные данные или сервер недоступен' },
  ])('shows a refusal $answer as "$shown" and stays', async ({ answer, shown }) => {
    await signIn(answer);
    expect(alertText()).toBe(shown);
    expect(store.getState().page).not.toBe('main');
    expect(screen.getByPlaceholderText('Пароль')).toBeTruthy();
  });

  it.each([
    { user: account, remembered: 'bear@example.org' },
    { user: { nickname: 'Медведь', public_key: OWN_KEY }, remembered: '' },
  ])('remembers the e-mail $remembered in the database, not in local storage', async ({ user, remembered }) => {
    bridge.answer('get_identity', { nickname: '', public_key: '', has_identity: false }).answer('save_remembered_email', null);
    await signIn({ token: 't', user });
    expect(bridge.callsOf('save_remembered_email')).toEqual([{ email: remembered }]);
    expect(localStorage.getItem('lumora_email')).toBeNull();
  });

  it('clears the last error when the next attempt starts', async () => {
    await signIn({ error: 'invalid credentials' });
    const pending = deferred<unknown>();
    bridge.answer('server_email_login', () => pending.promise);
    click('Войти');
    await flush();
    expect(alertText()).toBeNull();
    await act(async () => pending.resolve({ error: 'still wrong' }));
    await flush();
    expect(alertText()).toBe('Неверные данные или сервер недоступен');
  });
});

describe('restore after an e-mail sign-in', () => {
  beforeEach(async () => {
    bridge.answer('get_identity', { nickname: '', public_key: '', has_identity: false });
    await signIn({ token: 't', user: account });
  });

  it('says why the key is needed', () => {
    expect(screen.getByTestId('restore-reason').textContent).toContain('хранится только на ваших устройствах');
  });

  it("asks the native side to refuse any key but the account's, and stays on a refusal", async () => {
    bridge.fail('import_keys', 'Key does not match the expected account');
    type('Приватный ключ...', ' otherSeed ');
    click('Восстановить');
    await flush();
    expect(bridge.callsOf('import_keys')).toEqual([{ encoded: 'otherSeed', nickname: 'Медведь', expectedPublicKey: OWN_KEY }]);
    expect(alertText()).toBe('Неверный ключ: это не ключ вашего аккаунта');
    expect(store.getState().page).not.toBe('main');
    expect(store.getState().identity).toBeNull();
  });

  it("enters with the account's name and key once the key is the account's", async () => {
    bridge.answer('import_keys', { nickname: 'Медведь', public_key: OWN_KEY, has_identity: true });
    type('Приватный ключ...', 'ownSeed');
    click('Восстановить');
    await flush();
    expect(store.getState().page).toBe('main');
    expect(store.getState().identity).toMatchObject({ nickname: 'Медведь', public_key: OWN_KEY, email: 'bear@example.org' });
  });
});

describe('restore of a key without a name on this device', () => {
  const unnamed = { nickname: '', public_key: OWN_KEY, has_identity: true };

  beforeEach(async () => {
    bridge.answer('import_keys', (args: Record<string, unknown>) =>
      args.nickname ? { ...unnamed, nickname: args.nickname } : unnamed,
    );
    click('Восстановить из ключей');
    type('Приватный ключ...', 'ownSeed');
  });

  it("takes the profile's nickname once signed in, and never makes one up", async () => {
    bridge.answer('server_status', { connected: false, authenticated: false, public_key: null });
    bridge.answer('server_get_user', { public_key: OWN_KEY, nickname: 'Медведь' });
    click('Восстановить');
    await flush();
    expect(bridge.callsOf('import_keys')).toEqual([{ encoded: 'ownSeed' }]);
    expect(screen.getByPlaceholderText('Ваш никнейм')).toBeTruthy();
    expect(bridge.callsOf('server_get_user')).toHaveLength(0);

    bridge.answer('server_status', { connected: true, authenticated: true, public_key: OWN_KEY });
    await act(async () => bridge.emit('server-connected'));
    await flush();
    expect(bridge.callsOf('server_get_user')).toEqual([{ pkOrCustomId: OWN_KEY }]);
    expect(bridge.callsOf('import_keys')[1]).toEqual({ encoded: 'ownSeed', nickname: 'Медведь', expectedPublicKey: undefined });
    expect(store.getState().page).toBe('main');
    expect(store.getState().identity?.nickname).toBe('Медведь');
  });

  it.each([
    { case: 'the profile has no nickname', user: { public_key: OWN_KEY, nickname: '' } },
    { case: 'the answer is of another key', user: { public_key: 'Other', nickname: 'Чужой' } },
  ])('asks for a name when $case', async ({ user }) => {
    bridge.answer('server_status', { connected: true, authenticated: true, public_key: OWN_KEY });
    bridge.answer('server_get_user', user);
    click('Восстановить');
    await flush();
    expect(bridge.callsOf('import_keys')).toHaveLength(1);
    click('Готово ✓');
    expect(alertText()).toBe('Введите никнейм');
    type('Ваш никнейм', ' Белый ');
    pressEnter('Ваш никнейм');
    await flush();
    expect(bridge.callsOf('import_keys')[1]).toMatchObject({ encoded: 'ownSeed', nickname: 'Белый' });
    expect(store.getState().identity?.nickname).toBe('Белый');
  });
});

describe('step focus', () => {
  // A real click focuses the link first, and the link goes with the step.
  const follow = (name: string) => {
    const link = screen.getByRole('button', { name });
    link.focus();
    fireEvent.click(link);
  };

  it.each([
    { link: 'Войти через email', first: 'Email или имя пользователя' },
    { link: 'Зарегистрироваться', first: 'Email' },
  ])('"$link" opens with "$first" focused', ({ link, first }) => {
    follow(link);
    expect(document.activeElement).toBe(screen.getByPlaceholderText(first));
  });
});

// An emptied database or a sign-out leaves the device's key in place: the first
// step carries on with it and never replaces it without asking.
describe('OnboardingPage with a key kept on the device', () => {
  const KEPT_KEY = 'KeptPublicKey0123456789';

  beforeEach(async () => {
    cleanup();
    bridge = installFakeBridge();
    bridge.answer('get_stored_identity', { public_key: KEPT_KEY });
    store = createAppStore();
    render(
      <StoreProvider store={store}>
        <OnboardingPage />
      </StoreProvider>,
    );
    await flush();
  });

  it('offers to carry on with the kept key and does so under the typed name', async () => {
    expect(screen.getByTestId('stored-identity').textContent).toContain(KEPT_KEY.slice(0, 10));
    bridge.answer('resume_stored_identity', { nickname: 'Медведь', public_key: KEPT_KEY, has_identity: true });
    type('Ваш никнейм', 'Медведь');
    click('Продолжить с этим ключом');
    await flush();
    expect(bridge.callsOf('resume_stored_identity')).toEqual([{ nickname: 'Медведь' }]);
    expect(bridge.callsOf('create_identity')).toHaveLength(0);
    expect(store.getState().page).toBe('main');
  });

  it.each([
    { account: KEPT_KEY, resumed: [{ nickname: 'Медведь' }], page: 'main', asksForKey: false },
    { account: 'AnotherAccountsKey987', resumed: [], page: 'onboarding', asksForKey: true },
  ])('after an e-mail sign-in to the account of $account, takes up the kept key only when it is that account’s', async (row) => {
    bridge
      .answer('get_identity', { nickname: '', public_key: '', has_identity: false })
      .answer('save_remembered_email', null)
      .answer('resume_stored_identity', { nickname: 'Медведь', public_key: KEPT_KEY, has_identity: true });
    await signIn({ token: 't', user: { nickname: 'Медведь', public_key: row.account, email: 'bear@example.org' } });
    expect(bridge.callsOf('resume_stored_identity')).toEqual(row.resumed);
    expect(store.getState().page).toBe(row.page);
    expect(screen.queryByPlaceholderText('Приватный ключ...') !== null).toBe(row.asksForKey);
  });

  it('replaces the kept key only once the replacement is confirmed', async () => {
    bridge.answer('create_identity', { nickname: 'Медведь', public_key: 'NewKey', has_identity: true });
    type('Ваш никнейм', 'Медведь');
    click('Создать новый ключ');
    await flush();
    expect(bridge.callsOf('create_identity')).toHaveLength(0);
    expect(screen.getByRole('alert').textContent).toContain('станут нечитаемыми');
    click('Отмена');
    expect(screen.queryByRole('alert')).toBeNull();
    click('Создать новый ключ');
    click('Заменить ключ');
    await flush();
    expect(bridge.callsOf('create_identity')).toEqual([{ nickname: 'Медведь', replaceStored: true }]);
  });
});

describe('OnboardingPage without a kept key', () => {
  it('creates the identity at once, replacing nothing', async () => {
    bridge.answer('create_identity', { nickname: 'Медведь', public_key: 'NewKey', has_identity: true });
    expect(screen.queryByTestId('stored-identity')).toBeNull();
    type('Ваш никнейм', 'Медведь');
    click('Начать →');
    await flush();
    expect(bridge.callsOf('create_identity')).toEqual([{ nickname: 'Медведь', replaceStored: false }]);
  });
});
