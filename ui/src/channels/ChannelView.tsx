// The open public channel: its header with the actions of the user's role, the
// description, the posts and, for the owner, the composer and the settings.
import { useState, type KeyboardEvent } from 'react';
import { Modal } from '../kit/Modal';
import { renderRichText } from '../kit/richText';
import type { Channel, ChannelPost } from '../native/records';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { channelInitial } from './channelFilter';
import './channels.css';
import { counted, type WordForms } from '../kit/plural';

export const POST_LIMIT = 4096;
const COUNTER_FROM = 3800;
const SUBSCRIBER_WORDS: WordForms = { one: 'подписчик', few: 'подписчика', many: 'подписчиков' };

export function postDate(createdAt: string): string {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return createdAt;
  return date.toLocaleString('ru-RU', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });
}

export function ChannelView() {
  const store = useAppStoreApi();
  const channel = useAppStore((state) => state.activeChannel);
  const posts = useAppStore((state) => state.channelPosts);
  const [text, setText] = useState('');
  const [publishing, setPublishing] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // The posts are loaded by the slice when the channel is chosen, once.

  if (!channel) return null;
  const owner = channel.is_owner;
  // The page's own toast stands for an alert: the web view's carries an English title.
  const alertUser = (title: string) => store.getState().addToast({ type: 'error', title });

  const publish = async () => {
    const content = text.trim();
    if (!content || publishing) return;
    setPublishing(true);
    try {
      await store.getState().postToChannel(channel.id, content, 'text');
      setText('');
    } catch (reason) {
      alertUser(`Ошибка: ${String(reason)}`);
    } finally {
      setPublishing(false);
    }
  };

  const onComposerKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void publish();
    }
  };

  const deleteWholeChannel = async () => {
    try {
      await store.getState().deleteChannel(channel.id);
      store.getState().setActiveChannel(null);
    } catch (reason) {
      alertUser(`Ошибка удаления: ${String(reason)}`);
    }
  };

  const toggleSubscription = () => {
    const action = channel.is_subscribed ? store.getState().unsubscribeChannel : store.getState().subscribeChannel;
    action(channel.id).catch(() => {});
  };

  return (
    <div className="channel-view">
      <div className="channel-header">
        <div className="channel-header-left">
          <div className="channel-header-picture">{channelInitial(channel)}</div>
          <div>
            <div className="channel-header-name">{channel.name}</div>
            <div className="channel-header-count">{counted(channel.subscriber_count, SUBSCRIBER_WORDS)}</div>
          </div>
        </div>
        <div className="channel-header-actions">
          {owner ? (
            <>
              <button
                type="button"
                className="channel-button secondary"
                title="Настройки канала"
                onClick={() => setSettingsOpen(true)}
              >
                ⚙ Настройки
              </button>
              <button type="button" className="channel-button danger" onClick={() => setConfirmDelete(true)}>
                Удалить
              </button>
            </>
          ) : (
            <button
              type="button"
              className={`channel-button ${channel.is_subscribed ? 'secondary' : 'primary'}`}
              onClick={toggleSubscription}
            >
              {channel.is_subscribed ? 'Отписаться' : 'Подписаться'}
            </button>
          )}
        </div>
      </div>
      {channel.description ? <div className="channel-description">{channel.description}</div> : null}
      <div className="channel-posts">
        {posts.length === 0 ? (
          <div className="channel-no-posts">{owner ? 'Создайте первую запись в канале' : 'Нет записей'}</div>
        ) : (
          posts.map((post) => <PostItem key={post.id} post={post} owner={owner} channelId={channel.id} />)
        )}
      </div>
      {owner ? (
        <div className="channel-composer">
          <div className="channel-composer-field">
            <textarea
              rows={3}
              value={text}
              placeholder="Написать запись... (Enter — отправить, Shift+Enter — новая строка)"
              aria-label="Написать запись"
              onChange={(event) => {
                if (event.target.value.length <= POST_LIMIT) setText(event.target.value);
              }}
              onKeyDown={onComposerKey}
            />
            {text.length > COUNTER_FROM ? (
              <div className={`channel-counter${text.length >= POST_LIMIT ? ' full' : ''}`}>
                {text.length} / {POST_LIMIT}
              </div>
            ) : null}
          </div>
          <button type="button" className="channel-publish" disabled={!text.trim() || publishing} onClick={() => void publish()}>
            {publishing ? '...' : 'Опубликовать'}
          </button>
        </div>
      ) : null}
      {settingsOpen ? <ChannelSettings channel={channel} onClose={() => setSettingsOpen(false)} /> : null}
      {confirmDelete ? (
        // A click on the backdrop does not close these dialogs; Esc does.
        <Modal
          onClose={() => setConfirmDelete(false)}
          backdropCloses={false}
          layer={1000}
          className="channel-dialog"
          label="Удалить канал?"
        >
          <div className="channel-confirm-title">Удалить канал?</div>
          <div className="channel-confirm-text">Все записи будут удалены безвозвратно.</div>
          <div className="channel-dialog-actions">
            <button type="button" className="channel-button secondary" onClick={() => setConfirmDelete(false)}>
              Отмена
            </button>
            <button type="button" className="channel-button danger" onClick={() => void deleteWholeChannel()}>
              Удалить
            </button>
          </div>
        </Modal>
      ) : null}
    </div>
  );
}

function PostItem({ post, owner, channelId }: { post: ChannelPost; owner: boolean; channelId: string }) {
  const store = useAppStoreApi();
  const [hovered, setHovered] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const remove = () => {
    setMenu(null);
    store
      .getState()
      .deleteChannelPost(channelId, post.id)
      .catch(() => {});
  };
  return (
    <div
      className={`channel-post${hovered ? ' hovered' : ''}`}
      data-post={post.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onContextMenu={(event) => {
        if (!owner) return;
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      <div className="channel-post-content">{renderRichText(post.content)}</div>
      <div className="channel-post-meta">
        <span>{postDate(post.created_at)}</span>
        {owner && hovered ? (
          <button
            type="button"
            className="channel-post-delete"
            title="Удалить запись"
            onClick={remove}
            aria-label="Удалить запись"
          >
            <span aria-hidden="true">✕</span>
          </button>
        ) : null}
      </div>
      {menu ? (
        <div
          className="channel-menu channel-post-menu"
          style={{ left: menu.x, top: menu.y }}
          onMouseLeave={() => setMenu(null)}
          onClick={(event) => event.stopPropagation()}
        >
          <button type="button" className="danger" onClick={remove}>
            Удалить запись
          </button>
        </div>
      ) : null}
    </div>
  );
}

function ChannelSettings({ channel, onClose }: { channel: Channel; onClose(): void }) {
  const store = useAppStoreApi();
  const [name, setName] = useState(channel.name);
  const [description, setDescription] = useState(channel.description);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    try {
      await store.getState().patchChannel(channel.id, { name: name.trim(), description: description.trim() });
      onClose();
    } catch (reason) {
      store.getState().addToast({ type: 'error', title: `Ошибка: ${String(reason)}` });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal onClose={onClose} backdropCloses={false} layer={1000} className="channel-dialog" label="Настройки канала">
      <div className="channel-settings-title">Настройки канала</div>
      <label className="channel-settings-field">
        <span>Название</span>
        <input value={name} maxLength={100} onChange={(event) => setName(event.target.value)} />
      </label>
      <label className="channel-settings-field">
        <span>Описание</span>
        <textarea rows={3} maxLength={500} value={description} onChange={(event) => setDescription(event.target.value)} />
      </label>
      <div className="channel-dialog-actions">
        <button type="button" className="channel-button secondary" onClick={onClose}>
          Отмена
        </button>
        <button type="button" className="channel-button primary" disabled={saving || !name.trim()} onClick={() => void save()}>
          {saving ? 'Сохранение...' : 'Сохранить'}
        </button>
      </div>
    </Modal>
  );
}
