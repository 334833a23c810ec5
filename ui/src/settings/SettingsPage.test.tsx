import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import QRCode from 'qrcode';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { settings } from '../test/fixtures';
import { SettingsPage } from './SettingsPage';
import { formatInvitation, shortIdError } from './settingsRules';

const PRIVATE_KEY = '4vJ9JU1bJJE96FWSJKvHsmmFADCg4gpZQff4P3bkLKi';
let bridge: FakeBridge;
let store: AppStore;
let clipboard: string;

async function flush() {
  await act(async () => {
    await settle(40);
  });
}

async function openPage() {
  render(
    <StoreProvider store={store}>
      <SettingsPage />
    </StoreProvider>,
  );
  await flush();
}

async function click(text: string | RegExp) {
  fireEvent.click(screen.getByText(text));
  await flush();
}

async function clickTitled(title: string) {
  fireEvent.click(screen.getByTitle(title));
  await flush();
}

async function save() {
  fireEvent.click(screen.getAllByText('Сохранить')[0]);
  await flush();
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement | HTMLTextAreaElement;

function type(label: string, value: string) {
  fireEvent.change(field(label), { target: { value } });
}

beforeAll(async () => {
  await import('../bridge/appInfo'); // loaded on first use; at once from here on
});

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
  // No canvas here: the codes are drawn as a fixed picture, their text is what counts.
  vi.spyOn(QRCode, 'toDataURL').mockImplementation((async () => 'data:image/png;base64,AAAA') as never);
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('data-theme-skin');
  window.matchMedia = (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
  clipboard = '';
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      writeText: async (text: string) => {
        clipboard = text;
      },
      readText: async () => clipboard,
    },
  });
  bridge = installFakeBridge()
    .answer('get_settings', settings({ nickname: 'Медведь', status_text: 'Кодю', theme: 'light' }))
    .answer('save_settings', null)
    .answer('server_update_profile', null)
    .answer('export_keys', PRIVATE_KEY)
    .answer('plugin:app|version', '2.24.0')
    .answer('server_totp_status', { enabled: false })
    .answer('set_status', null);
  store = createAppStore();
  store.getState().setIdentity({ nickname: 'Медведь', public_key: 'my-key', has_identity: true });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('settings rules', () => {
  it.each([
    ['', null],
    ['ab', 'Минимум 3 символа'],
    ['abcdefghijk', 'Максимум 10 символов'],
    ['a-b', 'Только буквы, цифры и _'],
    ['bear_01', null],
  ])('short id %j gives %j', (value, error) => {
    expect(shortIdError(value)).toBe(error);
  });

  it('ends the invitation with the short id when there is one, else with the key', () => {
    expect(formatInvitation('Мишка', 'KEY', 'bear')).toBe('Lumora | Мишка | KEY | @bear');
    expect(formatInvitation('Мишка', 'KEY', '')).toBe('Lumora | Мишка | KEY');
  });
});

describe('settings page', () => {
  it('fills its fields from the settings and shows the version, without fetching the private key', async () => {
    await openPage();
    expect(field('Отображаемое имя').value).toBe('Медведь');
    expect(screen.getByText('my-key')).toBeTruthy();
    expect(screen.getByText(/v2\.24\.0/)).toBeTruthy();
    expect(bridge.callsOf('export_keys')).toEqual([]);
  });

  it('saves the whole record in its order and tells the service the profile', async () => {
    await openPage();
    type('Отображаемое имя', 'Белый медведь');
    await click(/Расширенные настройки/);
    type('Текст статуса', 'На льдине');
    await save();
    const [saved] = bridge.callsOf('save_settings');
    expect(Object.keys(saved.settings as object)).toEqual([
      'nickname',
      'public_key',
      'status',
      'status_text',
      'lan_enabled',
      'notify_sounds',
      'theme',
      'avatar_data',
      'custom_id',
      'auto_response',
      'history_enabled',
      'allow_list',
      'deny_list',
      'invisible_list',
      'ignore_list',
      'away_message',
      'dnd_message',
      'theme_skin',
    ]);
    expect(saved.settings).toMatchObject({
      nickname: 'Белый медведь',
      public_key: 'my-key',
      status: 'online',
      status_text: 'На льдине',
      lan_enabled: true,
      theme: 'light',
      away_message: 'Я отошёл — отвечу позже.',
      dnd_message: 'Не беспокоить — отвечу позже.',
    });
    expect(bridge.callsOf('server_update_profile')).toEqual([
      { nickname: 'Белый медведь', avatarUrl: null, statusText: 'На льдине', customId: null },
    ]);
    expect(store.getState().identity?.nickname).toBe('Белый медведь');
    expect(screen.getAllByText('✓ Сохранено').length).toBeGreaterThan(0);
  });

  it.each([
    ['a short id with a dash', 'Медведь', 'a-b', 'Только буквы, цифры и _'],
    ['an empty display name', '  ', '', 'Введите никнейм'],
  ])('refuses %s before anything is saved', async (_case, nickname, shortId, error) => {
    await openPage();
    await click(/Расширенные настройки/);
    type('Отображаемое имя', nickname);
    type('Ваш короткий ID', shortId);
    await save();
    expect(screen.getByText(error)).toBeTruthy();
    expect(bridge.callsOf('save_settings')).toEqual([]);
    expect(bridge.callsOf('server_update_profile')).toEqual([]);
  });

  it('keeps the input when saving fails', async () => {
    bridge.fail('save_settings', 'database is locked');
    await openPage();
    type('Отображаемое имя', 'Новое имя');
    await save();
    expect(field('Отображаемое имя').value).toBe('Новое имя');
    expect(screen.queryByText('✓ Сохранено')).toBeNull();
    expect(bridge.callsOf('server_update_profile')).toEqual([]);
  });

  it('applies the theme and the skin at once', async () => {
    await openPage();
    await click(/Расширенные настройки/);
    await click('Тёмная');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(localStorage.getItem('lumora_theme')).toBe('dark');
    fireEvent.click(screen.getByText('Matrix'));
    expect(document.documentElement.getAttribute('data-theme-skin')).toBe('matrix');
    expect(bridge.callsOf('save_settings')).toEqual([]);
  });

  it('sets the status at once through the store', async () => {
    await openPage();
    await click(/Расширенные настройки/);
    await click('Не беспокоить');
    expect(store.getState().myStatus).toBe('dnd');
    expect(bridge.callsOf('set_status')).toEqual([{ status: 'dnd', text: '' }]);
  });

  // The page's clipboard can neither keep the key out of clipboard managers nor
  // read the clipboard back a minute later: the key goes to the native command.
  it.each([
    { outcome: 'copied', copy: (fake: FakeBridge) => fake.answer('copy_secret', null), shown: '✓' },
    { outcome: 'refused', copy: (fake: FakeBridge) => fake.fail('copy_secret', 'the clipboard could not be taken'), shown: '📋' },
  ])('fetches the private key only to hand it to the secret clipboard ($outcome)', async ({ copy, shown }) => {
    copy(bridge);
    await openPage();
    await click(/Расширенные настройки/);
    expect(document.body.innerHTML).not.toContain(PRIVATE_KEY);
    await clickTitled('Копировать приватный ключ');
    expect(bridge.callsOf('export_keys')).toHaveLength(1);
    expect(bridge.callsOf('copy_secret')).toEqual([{ text: PRIVATE_KEY }]);
    expect(clipboard).toBe('');
    expect(screen.getByTitle('Копировать приватный ключ').textContent).toBe(shown);
    expect(document.body.innerHTML).not.toContain(PRIVATE_KEY);
  });

  it('shows the transfer QR code of the private key on request and drops it when hidden', async () => {
    const drawn = vi.mocked(QRCode.toDataURL);
    await openPage();
    await click(/Расширенные настройки/);
    await click('🔲 Показать QR для переноса');
    expect(drawn).toHaveBeenCalledWith(PRIVATE_KEY, expect.objectContaining({ width: 220, errorCorrectionLevel: 'M' }));
    expect(document.querySelector('.settings-key-qr')).not.toBeNull();
    await click('✕ Скрыть QR');
    expect(document.querySelector('.settings-key-qr')).toBeNull();
  });

  it('leaves for the main page on Esc, closing an open contact card first', async () => {
    store.getState().setPage('settings');
    await openPage();
    await click('📲 Мой QR-код / Поделиться');
    act(() => void window.dispatchEvent(new Event('lumora:escape')));
    expect(document.querySelector('.my-contact-card')).toBeNull();
    expect(store.getState().page).toBe('settings');
    act(() => void window.dispatchEvent(new Event('lumora:escape')));
    expect(store.getState().page).toBe('main');
  });

  it('signs out, forgets the drafts and returns to the onboarding', async () => {
    bridge.answer('sign_out', null);
    // A draft the web view's storage still holds; those in the database go with sign_out.
    localStorage.setItem('lumora_draft_7', 'недописанное');
    await openPage();
    await click('🚪 Выйти из аккаунта');
    expect(screen.getByText('Выйти из аккаунта? Ваши данные останутся на устройстве.')).toBeTruthy();
    await click('Выйти');
    expect(bridge.callsOf('sign_out')).toHaveLength(1);
    expect(localStorage.getItem('lumora_draft_7')).toBeNull();
    expect(store.getState().page).toBe('onboarding');
    expect(store.getState().identity).toBeNull();
  });
});

describe('two-factor authentication', () => {
  it('sets up with a QR code and secret, which cancelling removes', async () => {
    bridge.answer('server_totp_setup', { otp_auth: 'otpauth://totp/Lumora:me?secret=JBSWY3DP', secret: 'JBSWY3DP' });
    await openPage();
    await click('Настроить 2FA');
    expect(screen.getByText('JBSWY3DP')).toBeTruthy();
    expect(document.querySelector('.settings-totp-qr')).not.toBeNull();
    await click('Отмена');
    expect(screen.queryByText('JBSWY3DP')).toBeNull();
    expect(document.querySelector('.settings-totp-qr')).toBeNull();
  });

  it('shows "on" only once the service reports it on', async () => {
    let enabled = false;
    bridge
      .answer('server_totp_setup', { otp_auth: 'otpauth://totp/x?secret=S', secret: 'S' })
      .answer('server_totp_enable', () => null)
      .answer('server_totp_status', () => ({ enabled }));
    await openPage();
    await click('Настроить 2FA');
    fireEvent.change(document.querySelector('.settings-totp-code')!, { target: { value: '12a3456' } });
    await click('Подтвердить');
    expect(bridge.callsOf('server_totp_enable')).toEqual([{ code: '123456' }]);
    expect(screen.getByText('Неверный код')).toBeTruthy();
    enabled = true;
    await click('Подтвердить');
    expect(screen.getByText('✓ Двухфакторная аутентификация включена')).toBeTruthy();
    expect(screen.queryByText('S')).toBeNull();
  });

  it("shows the service's refusal of a disable and stays on", async () => {
    bridge.answer('server_totp_status', { enabled: true }).fail('server_totp_disable', 'Неверный код 2FA');
    await openPage();
    await click('Отключить 2FA');
    fireEvent.change(document.querySelector('.settings-totp-code')!, { target: { value: '654321' } });
    await click('Отключить');
    expect(screen.getByText('Неверный код 2FA')).toBeTruthy();
    expect(screen.getByText('✓ Двухфакторная аутентификация включена')).toBeTruthy();
  });
});

describe('sessions', () => {
  const current = { token: 'token-current-secret', current: true, user_agent: 'Lumora/2.24.0', created_at: 1_700_000_000 };
  const other = { token: 'token-other-secret', current: false, user_agent: 'Lumora/2.23.0', created_at: 1_600_000_000 };

  it('lists the sessions without their tokens and shows the list the service holds after a revocation', async () => {
    let sessions = [current, other];
    bridge
      .answer('server_list_sessions', () => sessions)
      .answer('server_revoke_session', () => {
        sessions = [current];
        return null;
      });
    await openPage();
    await click('Показать сессии');
    expect(document.querySelectorAll('.settings-session')).toHaveLength(2);
    expect(document.body.innerHTML).not.toContain('secret');
    expect(screen.getByText('текущая')).toBeTruthy();
    await click('Завершить');
    expect(bridge.callsOf('server_revoke_session')).toEqual([{ sessionToken: 'token-other-secret' }]);
    expect(bridge.callsOf('server_list_sessions')).toHaveLength(2);
    expect(document.querySelectorAll('.settings-session')).toHaveLength(1);
  });

  it('keeps a row whose revocation the service refused', async () => {
    bridge.answer('server_list_sessions', [current, other]).fail('server_revoke_session', 'forbidden');
    await openPage();
    await click('Показать сессии');
    await click('Завершить');
    expect(document.querySelectorAll('.settings-session')).toHaveLength(2);
  });

  it('revoking all others leaves the current row', async () => {
    let sessions = [current, other];
    bridge
      .answer('server_list_sessions', () => sessions)
      .answer('server_revoke_all_sessions', () => {
        sessions = [current];
        return null;
      });
    await openPage();
    await click('Показать сессии');
    await click('Завершить все остальные сессии');
    expect(document.querySelectorAll('.settings-session')).toHaveLength(1);
    expect(screen.getByText('текущая')).toBeTruthy();
  });

  it('shows an empty list as such', async () => {
    bridge.answer('server_list_sessions', []);
    await openPage();
    await click('Показать сессии');
    expect(screen.getByText('Нет активных сессий')).toBeTruthy();
  });
});

describe('own contact card', () => {
  it.each([
    ['bear', 'Lumora | Медведь | my-key | @bear'],
    ['', 'Lumora | Медведь | my-key'],
  ])('with short id %j encodes and copies %j', async (shortId, invitation) => {
    bridge.answer('get_settings', settings({ nickname: 'Медведь', custom_id: shortId }));
    const drawn = vi.mocked(QRCode.toDataURL);
    await openPage();
    await click('📲 Мой QR-код / Поделиться');
    expect(drawn).toHaveBeenCalledWith(invitation, expect.objectContaining({ width: 256, margin: 2 }));
    await click('📤 Копировать приглашение');
    expect(clipboard).toBe(invitation);
    expect(screen.getByText('✓ Скопировано!')).toBeTruthy();
    fireEvent.click(document.querySelector('.my-contact-overlay')!);
    expect(document.querySelector('.my-contact-card')).toBeNull();
  });
});
