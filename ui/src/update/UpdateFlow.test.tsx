import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../App';
import { installFakeAudio } from '../test/fakeAudio';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { settings } from '../test/fixtures';
import { setPageVisibility } from '../test/visibility';
import { UPDATE_CHECK_INTERVAL_MS } from './useUpdateFlow';

let bridge: FakeBridge;
const views = { pages: { main: () => <div>MAIN</div> }, chatView: () => <div>CHAT</div> };

async function flush() {
  await act(async () => {
    await settle(40);
  });
}

async function mount(search = '') {
  render(<App views={views} search={search} />);
  await flush();
}

function offer(version: string, body = '', installable = true) {
  bridge.answer('plugin:updater|check', { version, body, date: '2026-12-01', installable });
}

const progress = (event: string, data: Record<string, number> = {}) =>
  act(async () => {
    bridge.emit('updater-download-progress', { event, data });
    await settle();
  });

const dialog = () => document.querySelector('.update-modal');
const progressText = () => document.querySelector('.update-progress-text')?.textContent;

beforeAll(async () => {
  await import('../bridge/updater'); // loaded on first use; at once from here on
});

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  setPageVisibility('visible');
  window.matchMedia = (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
  installFakeAudio();
  bridge = installFakeBridge()
    .answer('get_identity', { nickname: 'me', public_key: 'my-key', has_identity: true })
    .answer('get_settings', settings())
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_contact_requests', [])
    .answer('server_status', { connected: true, authenticated: true, public_key: 'my-key' })
    .answer('set_tray_update_badge', null)
    .answer('plugin:notification|notify', null)
    .answer('plugin:process|restart', null)
    .answer('plugin:updater|check', null);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('update flow', () => {
  it('shows nothing when the check finds no newer version', async () => {
    await mount();
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(dialog()).toBeNull();
    expect(bridge.callsOf('set_tray_update_badge')).toEqual([]);
  });

  it('announces a found update in the tray, by notification and in the dialog', async () => {
    offer('2.25.0');
    await mount();
    expect(screen.getByText('Доступно обновление')).toBeTruthy();
    expect(screen.getByText('Версия 2.25.0')).toBeTruthy();
    expect(screen.getByText('Новая версия готова к установке.')).toBeTruthy();
    expect(bridge.callsOf('set_tray_update_badge')).toEqual([{ version: '2.25.0' }]);
    expect(bridge.callsOf('plugin:notification|notify')).toEqual([
      {
        title: '🐻 Lumora — доступно обновление',
        body: 'Версия 2.25.0 готова к установке. Нажмите для обновления.',
      },
    ]);
  });

  it('in a build that installs no updates says so and offers no installation', async () => {
    offer('2.25.0', '', false);
    bridge.answer('plugin:updater|download_and_install', null);
    await mount();
    expect(screen.getByText('Версия 2.25.0')).toBeTruthy();
    expect(document.querySelector('.update-not-installable')?.textContent).toBe(
      'Эта сборка не устанавливает обновления. Новую версию можно скачать с https://lumora.app/download',
    );
    expect(screen.queryByText('Установить')).toBeNull();
    fireEvent.click(screen.getByText('Позже'));
    expect(dialog()).toBeNull();
    expect(bridge.callsOf('plugin:updater|download_and_install')).toEqual([]);
  });

  it('offers the installation only when the answer says the build can install', async () => {
    bridge.answer('plugin:updater|check', { version: '2.25.0', body: '', date: '' });
    await mount();
    expect(dialog()).not.toBeNull();
    expect(screen.queryByText('Установить')).toBeNull();
  });

  it('shows the release notes when there are some', async () => {
    offer('2.25.0', 'Быстрее и безопаснее');
    await mount();
    expect(screen.getByText('Быстрее и безопаснее')).toBeTruthy();
  });

  it('in a chat pop-out announces the update but shows no dialog', async () => {
    offer('2.25.0');
    await mount('?chat=7');
    expect(bridge.callsOf('set_tray_update_badge')).toEqual([{ version: '2.25.0' }]);
    expect(dialog()).toBeNull();
  });

  it('checks every two minutes and on the tray event only while nothing is pending', async () => {
    await mount();
    offer('2.25.0');
    await act(async () => {
      vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS);
      await settle(40);
    });
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    expect(dialog()).not.toBeNull();
    await act(async () => {
      bridge.emit('update-available-tray', '2.25.0');
      vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS);
      await settle(40);
    });
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);

    fireEvent.click(screen.getByText('Позже'));
    expect(dialog()).toBeNull();
    await act(async () => {
      bridge.emit('update-available-tray', '2.25.0');
      await settle(40);
    });
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(3);
    expect(dialog()).not.toBeNull();
  });

  it('shows the download progress, at most 99 % before the end, then restarts', async () => {
    offer('2.25.0');
    const download = deferred<null>();
    bridge.answer('plugin:updater|download_and_install', () => download.promise);
    await mount();
    fireEvent.click(screen.getByText('Установить'));
    await flush();
    expect(bridge.callsOf('plugin:updater|download_and_install')).toEqual([{ version: '2.25.0' }]);
    expect(progressText()).toBe('Загрузка… 0%');
    await progress('Started', { contentLength: 1000 });
    await progress('Progress', { chunkLength: 400 });
    expect(progressText()).toBe('Загрузка… 40%');
    await progress('Progress', { chunkLength: 600 });
    expect(progressText()).toBe('Загрузка… 99%');
    expect(screen.getByText('Позже').closest('button')?.disabled).toBe(true);
    await progress('Finished');
    expect(progressText()).toBe('Загрузка… 100%');
    expect(bridge.callsOf('plugin:process|restart')).toEqual([]);
    await act(async () => {
      download.resolve(null);
      await settle(40);
    });
    expect(bridge.callsOf('plugin:process|restart')).toHaveLength(1);
  });

  it('shows a moving bar while the length is unknown', async () => {
    offer('2.25.0');
    bridge.answer('plugin:updater|download_and_install', () => deferred<null>().promise);
    await mount();
    fireEvent.click(screen.getByText('Установить'));
    await flush();
    await progress('Started');
    await progress('Progress', { chunkLength: 5000 });
    expect(progressText()).toBe('Загрузка…');
    const fill = document.querySelector<HTMLElement>('.update-progress-fill');
    expect(fill?.style.width).toBe('100%');
    expect(fill?.style.animation).toContain('progress-indeterminate');
  });

  it('saves the bundle elsewhere when the running one may not be replaced', async () => {
    offer('2.25.0');
    bridge
      .fail('plugin:updater|download_and_install', 'Permission denied')
      .answer('fix_update_permissions', '/home/me/.local/bin/Lumora.AppImage');
    await mount();
    fireEvent.click(screen.getByText('Установить'));
    await flush();
    expect(bridge.callsOf('fix_update_permissions')).toHaveLength(1);
    expect(screen.getByText('Обновление установлено')).toBeTruthy();
    expect(screen.getByText('Сохранено в /home/me/.local/bin/Lumora.AppImage. Запустите приложение оттуда.')).toBeTruthy();
    expect(bridge.callsOf('plugin:process|restart')).toEqual([]);
    expect(screen.getByText('Установить').closest('button')?.disabled).toBe(false);
  });

  it('points to the download page when the bundle cannot be saved elsewhere either', async () => {
    offer('2.25.0');
    bridge
      .fail('plugin:updater|download_and_install', 'Permission denied')
      .fail('fix_update_permissions', 'Скачанный файл обновления не найден');
    await mount();
    fireEvent.click(screen.getByText('Установить'));
    await flush();
    expect(screen.getByText('Нет прав для обновления')).toBeTruthy();
    expect(dialog()).not.toBeNull();
  });

  it('reports any other failure with the first 200 characters of its text', async () => {
    offer('2.25.0');
    const text = "The update's signature does not match the file " + 'x'.repeat(300);
    bridge.fail('plugin:updater|download_and_install', text);
    await mount();
    fireEvent.click(screen.getByText('Установить'));
    await flush();
    expect(bridge.callsOf('fix_update_permissions')).toEqual([]);
    expect(screen.getByText('Ошибка обновления')).toBeTruthy();
    expect(screen.getByText(text.slice(0, 200))).toBeTruthy();
    expect(bridge.callsOf('plugin:process|restart')).toEqual([]);
  });
});
