import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import type { OrgFile } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import type { ChannelFilesPaneProps } from '../viewSlots/shellViews';
import { downloadOrgFile } from './fileDownload';
import {
  FALLBACK_UPLOAD_TYPE,
  fileIcon,
  formatFileSize,
  isWebAddress,
  MAX_UPLOAD_BYTES,
  mayDeleteFile,
  TOO_LARGE,
  uploadDateText,
  visibleFiles,
} from './fileRules';
import { refusalText } from './refusalText';
import './files.css';

// The files of one channel: upload, search, download and deletion. The list is
// the store's and changes only once the service has taken a change.
export function ChannelFilesPane({ orgId, channelId, myKey, myRole }: ChannelFilesPaneProps) {
  const files = useAppStore((state) => state.orgFiles);
  const loadChannelFiles = useAppStore((state) => state.loadChannelFiles);
  const uploadOrgFile = useAppStore((state) => state.uploadOrgFile);
  const deleteOrgFile = useAppStore((state) => state.deleteOrgFile);
  const addToast = useAppStore((state) => state.addToast);
  const [uploading, setUploading] = useState(false);
  const [error, setError] = useState('');
  const [search, setSearch] = useState('');
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const fileField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void loadChannelFiles(orgId, channelId);
  }, [orgId, channelId, loadChannelFiles]);

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const field = event.target;
    const file = field.files?.[0];
    if (!file) return;
    if (file.size > MAX_UPLOAD_BYTES) {
      setError(TOO_LARGE);
      field.value = '';
      return;
    }
    setError('');
    setUploading(true);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await uploadOrgFile(orgId, channelId, file.name, file.type || FALLBACK_UPLOAD_TYPE, bytes);
    } catch (failure) {
      setError(refusalText(failure, 'Ошибка загрузки'));
    } finally {
      setUploading(false);
      field.value = '';
    }
  };

  const download = (file: OrgFile) =>
    downloadOrgFile(file).catch((failure) =>
      addToast({ type: 'error', title: 'Не удалось скачать файл', body: refusalText(failure, file.original_name) }),
    );

  const askDelete = (file: OrgFile) =>
    setConfirmation({
      text: `Удалить файл «${file.original_name}»?`,
      action: () =>
        void deleteOrgFile(orgId, channelId, file.id).catch((failure) =>
          addToast({ type: 'error', title: 'Файл не удалён', body: refusalText(failure, file.original_name) }),
        ),
    });

  const shown = visibleFiles(
    files.filter((file) => file.channel_id === channelId),
    search,
  );

  return (
    <div className="files-pane">
      <div className="files-header">📎 Файлы канала</div>
      <div className="files-upload-row">
        <button type="button" className="files-upload" disabled={uploading} onClick={() => fileField.current?.click()}>
          {uploading ? 'Загрузка…' : '+ Загрузить файл'}
        </button>
        <input
          ref={fileField}
          type="file"
          hidden
          data-testid="files-input"
          disabled={uploading}
          onChange={(event) => void upload(event)}
        />
        <input
          className="input files-search"
          placeholder="Поиск по имени..."
          aria-label="Поиск по имени"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {error ? <span className="files-error">{error}</span> : null}
      </div>
      <div className="files-list">
        {shown.length === 0 ? (
          <div className="files-empty">{search.trim() ? 'Ничего не найдено.' : 'Файлов ещё нет. Загрузите первый!'}</div>
        ) : (
          shown.map((file) => (
            <div key={file.id} className="files-row" data-file={file.id}>
              <span className="files-icon">{fileIcon(file.mime_type)}</span>
              <div className="files-info">
                {isWebAddress(file.url) ? (
                  <a
                    className="files-name"
                    href={file.url}
                    target="_blank"
                    rel="noreferrer"
                    title={file.original_name}
                    onClick={(event) => {
                      event.preventDefault();
                      void download(file);
                    }}
                  >
                    {file.original_name}
                  </a>
                ) : (
                  <span className="files-name" title={file.original_name}>
                    {file.original_name}
                  </span>
                )}
                <div className="files-meta">
                  {formatFileSize(file.size_bytes)} · {file.uploader_name ?? ''} · {uploadDateText(file.created_at)}
                </div>
              </div>
              {mayDeleteFile(file, myKey, myRole) ? (
                <button
                  type="button"
                  className="files-delete"
                  title="Удалить файл"
                  onClick={() => askDelete(file)}
                  aria-label="Удалить файл"
                >
                  <span aria-hidden="true">🗑</span>
                </button>
              ) : null}
            </div>
          ))
        )}
      </div>
      {confirmation ? <ConfirmDialog confirmation={confirmation} onClose={() => setConfirmation(null)} /> : null}
    </div>
  );
}
