import { useCallback, useEffect, useRef, useState } from 'react';
import type { AvailableUpdate } from '../bridge/updater';
import { fixUpdatePermissions, setTrayUpdateBadge } from '../native/commands';
import { listenNative } from '../native/events';
import { notifyDesktop } from '../notify/desktopNotification';
import { useAppStoreApi } from '../store/StoreContext';
import { createInstallProgress, failureText, isPermissionFailure } from './installProgress';

export const UPDATE_CHECK_INTERVAL_MS = 120_000;
export const DOWNLOAD_PAGE = 'https://lumora.app/download';

export interface UpdateFlow {
  update: AvailableUpdate | null;
  pending: boolean;
  downloading: boolean;
  // Whole per cent, or null while the length is unknown.
  progress: number | null;
  install(): Promise<void>;
  later(): void;
}

// Looks for an update at start, every two minutes and when another window found
// one, while none is pending here; announces a found one in the tray and by a
// desktop notification, and installs it on request.
export function useUpdateFlow(): UpdateFlow {
  const store = useAppStoreApi();
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  const [pending, setPending] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const pendingRef = useRef(false);
  const downloadingRef = useRef(false);

  // A check still running when the window's view goes away announces nothing.
  const check = useCallback(async (stopped: () => boolean) => {
    let found: AvailableUpdate | null;
    try {
      const { checkForUpdate } = await import('../bridge/updater');
      found = await checkForUpdate();
    } catch (error) {
      console.warn('[updater] check failed:', error);
      return;
    }
    if (!found || stopped()) return;
    setUpdate(found);
    pendingRef.current = true;
    setPending(true);
    const version = found.version ?? '';
    await setTrayUpdateBadge(version).catch(() => undefined);
    await notifyDesktop('🐻 Lumora — доступно обновление', `Версия ${version} готова к установке. Нажмите для обновления.`);
  }, []);

  useEffect(() => {
    let stopped = false;
    const isStopped = () => stopped;
    const checkUnlessPending = () => {
      if (!stopped && !pendingRef.current) void check(isStopped);
    };
    void check(isStopped);
    const timer = setInterval(checkUnlessPending, UPDATE_CHECK_INTERVAL_MS);
    const unlisten = listenNative('update-available-tray', checkUnlessPending);
    return () => {
      stopped = true;
      clearInterval(timer);
      void unlisten.then((stop) => stop());
    };
  }, [check]);

  const install = useCallback(async () => {
    if (!update || !update.installable || downloadingRef.current) return;
    downloadingRef.current = true;
    setDownloading(true);
    setProgress(0);
    const done = () => {
      downloadingRef.current = false;
      setDownloading(false);
      setProgress(null);
    };
    try {
      await update.downloadAndInstall(createInstallProgress(setProgress));
      const { relaunch } = await import('../bridge/updater');
      await relaunch();
      return;
    } catch (error) {
      console.error('[updater] install failed:', error);
      const text = failureText(error);
      const { addToast } = store.getState();
      if (isPermissionFailure(text)) {
        try {
          const path = await fixUpdatePermissions();
          addToast({
            type: 'message',
            title: 'Обновление установлено',
            body: `Сохранено в ${path}. Запустите приложение оттуда.`,
          });
          done();
          return;
        } catch {
          addToast({
            type: 'error',
            title: 'Нет прав для обновления',
            body: `Приложение запущено из системной папки. Скачайте AppImage вручную с ${DOWNLOAD_PAGE}`,
          });
        }
      } else {
        addToast({ type: 'error', title: 'Ошибка обновления', body: text.slice(0, 200) });
      }
      done();
    }
  }, [update, store]);

  const later = useCallback(() => {
    pendingRef.current = false;
    setPending(false);
  }, []);

  return { update, pending, downloading, progress, install, later };
}
