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
