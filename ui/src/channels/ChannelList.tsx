// The sidebar tab "Каналы": search, the tabs "Мои" and "Все", and each row's menu.
import { useEffect, useState, type MouseEvent } from 'react';
import { isolateName } from '../kit/bidi';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import type { Channel } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import { channelInitial, isMine, matchingChannels } from './channelFilter';
import './channels.css';

export interface ChannelListProps {
  onCreateChannel(): void;
  onNavigate(): void;
}

interface MenuAt {
  channel: Channel;
  x: number;
  y: number;
}

export function ChannelList({ onCreateChannel, onNavigate }: ChannelListProps) {
  const channels = useAppStore((state) => state.channels);
  const activeChannel = useAppStore((state) => state.activeChannel);
  const publicKey = useAppStore((state) => state.identity?.public_key);
  const loadChannels = useAppStore((state) => state.loadChannels);
  const setActiveChannel = useAppStore((state) => state.setActiveChannel);
  const unsubscribeChannel = useAppStore((state) => state.unsubscribeChannel);
  const deleteChannel = useAppStore((state) => state.deleteChannel);
  const [search, setSearch] = useState('');
  const [all, setAll] = useState(false);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);

  useEffect(() => {
    if (publicKey) void loadChannels(false, '');
  }, [publicKey, loadChannels]);

  useEffect(() => {
    const close = () => setMenu(null);
    window.addEventListener('click', close);
    return () => window.removeEventListener('click', close);
  }, []);

  const changeSearch = (text: string) => {
    setSearch(text);
    if (publicKey) void loadChannels(false, text);
  };

  const matching = matchingChannels(channels, search);
  const mine = matching.filter(isMine);
  const shown = all ? matching : mine;

  const open = (channel: Channel) => {
    setActiveChannel(channel);
    onNavigate();
  };

  const openMenu = (channel: Channel, event: MouseEvent) => {
    event.preventDefault();
    setMenu({ channel, x: event.clientX, y: event.clientY });
  };

  // A failed action leaves the menu open and goes no further.
  const unsubscribe = async (channel: Channel) => {
    try {
      await unsubscribeChannel(channel.id);
    } catch {
      return;
    }
    setMenu(null);
    void loadChannels(false, '');
  };

  const remove = async (channel: Channel) => {
    try {
      await deleteChannel(channel.id);
    } catch {
      return;
    }
    setMenu(null);
    setActiveChannel(null);
    void loadChannels(false, '');
  };

  return (
    <div className="channel-list">
      <div className="channel-toolbar">
        <input
          className="channel-search"
          value={search}
          placeholder="Поиск каналов..."
          aria-label="Поиск каналов"
          onChange={(event) => changeSearch(event.target.value)}
        />
        <button
          type="button"
          className="channel-create"
          title="Создать канал"
          onClick={onCreateChannel}
          aria-label="Создать канал"
        >
          <span aria-hidden="true">+</span>
        </button>
      </div>
      <div className="channel-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={!all} className={all ? '' : 'selected'} onClick={() => setAll(false)}>
          Мои ({mine.length})
        </button>
        <button type="button" role="tab" aria-selected={all} className={all ? 'selected' : ''} onClick={() => setAll(true)}>
          Все
        </button>
      </div>
      <div className="channel-rows">
        {shown.length === 0 ? (
          <div className="channel-empty">{all ? 'Каналов пока нет' : 'Нет подписок. Нажмите «Все» чтобы найти каналы.'}</div>
        ) : (
          shown.map((channel) => (
            <div
              key={channel.id}
              className={`channel-row${activeChannel?.id === channel.id ? ' active' : ''}`}
              data-channel={channel.id}
              onClick={() => open(channel)}
              onContextMenu={(event) => openMenu(channel, event)}
            >
              <div className={`channel-picture${channel.is_owner ? ' owned' : ''}`}>{channelInitial(channel)}</div>
              <div className="channel-row-text">
                <div className="channel-row-name">
                  <span className="truncate">{channel.name}</span>
                  {channel.is_verified ? (
                    <span className="channel-verified" title="Подтверждён">
                      ✔
                    </span>
                  ) : null}
                </div>
                <div className="channel-row-meta">
                  {channel.subscriber_count} подп.
                  {channel.is_owner ? <span className="channel-owner-mark"> · Владелец</span> : null}
                </div>
              </div>
            </div>
          ))
        )}
      </div>
      {menu ? (
        <div className="channel-menu" style={{ left: menu.x, top: menu.y }} onClick={(event) => event.stopPropagation()}>
          {menu.channel.is_subscribed && !menu.channel.is_owner ? (
            <button type="button" onClick={() => void unsubscribe(menu.channel)}>
              Отписаться
            </button>
          ) : null}
          {menu.channel.is_owner ? (
            <button
              type="button"
              className="danger"
              onClick={() =>
                setConfirmation({
                  text: `Удалить канал «${isolateName(menu.channel.name)}»?`,
                  action: () => void remove(menu.channel),
                })
              }
            >
              Удалить канал
            </button>
          ) : null}
        </div>
      ) : null}
      {confirmation ? <ConfirmDialog confirmation={confirmation} onClose={() => setConfirmation(null)} /> : null}
    </div>
  );
}
