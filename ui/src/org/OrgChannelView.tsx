import { useEffect, useRef, useState } from 'react';
import { readLocal, removeLocal, writeLocal } from '../prefs/localPrefs';
import { useAppStore } from '../store/StoreContext';
import { useShellViews } from '../viewSlots/ViewsContext';
import { ChannelHeader, type ChannelTab } from './ChannelHeader';
import { MemberCard } from './MemberCard';
import { OrgComposer } from './OrgComposer';
import { OrgMessageItem } from './OrgMessageItem';
import { ThreadPane } from './ThreadPane';
import { channelSearchMatches, typingLine } from './channelViewRules';
import './org.css';

const SEARCH_FOCUS_DELAY_MS = 50;

const mutedKey = (channelId: string) => `channel_muted_${channelId}`;
const priorityKey = (channelId: string) => `channel_priority_${channelId}`;

function storeMark(key: string, set: boolean): void {
  if (set) writeLocal(key, '1');
  else removeLocal(key);
}

function NoChannel() {
  return (
    <div className="org-no-channel">
      <div className="org-no-channel-mark">★</div>
      <div className="org-no-channel-title">ЛУМОРА</div>
      <div className="org-no-channel-tagline">КОРПОРАТИВНАЯ ПЛАТФОРМА</div>
      <div className="org-no-channel-text">Выберите канал в панели слева, чтобы начать переписку.</div>
    </div>
  );
}

// The open workspace channel: its header, and under the tab "Чат" the pinned
// message, the messages, who is typing and the composer. The tabs "Задачи" and
// "Файлы" and the meeting window show the views this build has for them.
export function OrgChannelView() {
  const views = useShellViews();
  const org = useAppStore((state) => state.activeOrg);
  const channel = useAppStore((state) => state.activeOrgChannel);
  const messages = useAppStore((state) => state.orgMessages);
  const pin = useAppStore((state) => state.pinnedOrgMessage);
  const members = useAppStore((state) => state.orgMembers);
  const myKey = useAppStore((state) => state.identity?.public_key ?? '');
  const meeting = useAppStore((state) => state.activeMeeting);
  const inMeeting = useAppStore((state) => state.inMeeting);
  const typingUsers = useAppStore((state) => state.orgTypingUsers);
  const thread = useAppStore((state) => state.activeThread);
  const setReplyTo = useAppStore((state) => state.setReplyTo);
  const startMeeting = useAppStore((state) => state.startMeeting);
  const joinMeeting = useAppStore((state) => state.joinMeeting);
  const unpinOrgMessage = useAppStore((state) => state.unpinOrgMessage);
  const [tab, setTab] = useState<ChannelTab>('messages');
  const [muted, setMuted] = useState(false);
  const [priority, setPriority] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [meetingOpen, setMeetingOpen] = useState(false);
  const [cardKey, setCardKey] = useState<string | null>(null);
  const listEnd = useRef<HTMLDivElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const channelId = channel?.id;
  const channelType = channel?.type;

  useEffect(() => {
    if (!channelId) return;
    setMuted(readLocal(mutedKey(channelId)) === '1');
    setPriority(readLocal(priorityKey(channelId)) === '1');
    setSearchOpen(false);
    setSearch('');
    setTab(channelType === 'tasks' ? 'tasks' : 'messages');
  }, [channelId, channelType]);

  useEffect(() => {
    listEnd.current?.scrollIntoView?.({ behavior: 'smooth' });
  }, [messages.length]);

  useEffect(() => {
    if (!searchOpen) return;
    const timer = setTimeout(() => searchField.current?.focus(), SEARCH_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchOpen]);

  if (!channel || !org) return <NoChannel />;

  // The meeting window opens only after the service has the user in the meeting.
  const onStartMeeting = async () => {
    await startMeeting(org.id, channel.id);
    setMeetingOpen(true);
  };
  const onJoinMeeting = async () => {
    if (!meeting) return;
    await joinMeeting(org.id, meeting.id);
    setMeetingOpen(true);
  };
  const closeSearch = () => {
    setSearchOpen(false);
    setSearch('');
  };

  const shown = channelSearchMatches([...messages].reverse(), search);
  const typing = typingLine(typingUsers, channel.id);
  const myRole = members.find((member) => member.user_pk === myKey)?.role ?? 'member';
  const cardMember = cardKey === null ? null : (members.find((member) => member.user_pk === cardKey) ?? null);
  const { tasksBoard: TasksBoard, channelFilesPane: ChannelFilesPane, meetingWindow: MeetingWindow } = views;
  const searching = search.trim() !== '';

  return (
    <div className="org-channel-view">
      <div className="org-channel-column">
        <ChannelHeader
          channel={channel}
          tab={tab}
          muted={muted}
          priority={priority}
          searchOpen={searchOpen}
          meeting={meeting}
          inMeeting={inMeeting}
          meetingAvailable={MeetingWindow !== undefined}
          onTab={setTab}
          onToggleMuted={() => {
            storeMark(mutedKey(channel.id), !muted);
            setMuted(!muted);
          }}
          onTogglePriority={() => {
            storeMark(priorityKey(channel.id), !priority);
            setPriority(!priority);
          }}
          onToggleSearch={() => (searchOpen ? closeSearch() : setSearchOpen(true))}
          onStartMeeting={() => void onStartMeeting().catch(() => {})}
          onJoinMeeting={() => void onJoinMeeting().catch(() => {})}
          onOpenMeeting={() => setMeetingOpen(true)}
        />
        {searchOpen ? (
          <div className="org-search-bar">
            <span>🔍</span>
            <input
              ref={searchField}
              className="input"
              placeholder="Поиск по сообщениям..."
              aria-label="Поиск по сообщениям"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Escape') closeSearch();
              }}
            />
            {search ? <span className="org-search-count">{shown.length} совп.</span> : null}
            <button type="button" title="Закрыть поиск" onClick={closeSearch} aria-label="Закрыть поиск">
              <span aria-hidden="true">✕</span>
            </button>
          </div>
        ) : null}
        {tab === 'tasks' ? TasksBoard ? <TasksBoard orgId={org.id} channelId={channel.id} /> : null : null}
        {tab === 'files' && ChannelFilesPane ? (
          <ChannelFilesPane orgId={org.id} channelId={channel.id} myKey={myKey} myRole={myRole} />
        ) : null}
        {tab === 'messages' ? (
          <>
            {pin?.message ? (
              <div className="org-pin-banner">
                <span>📌</span>
                <span className="org-pin-label">Закреплено</span>
                <span className="org-pin-text">{pin.message.content.slice(0, 100)}</span>
                <button
                  type="button"
                  title="Открепить"
                  onClick={() => unpinOrgMessage(org.id, channel.id).catch(() => {})}
                  aria-label="Открепить"
                >
                  <span aria-hidden="true">✕</span>
                </button>
              </div>
            ) : null}
            <div className="org-message-list">
              {shown.length === 0 ? (
                <div className="org-hint">{searching ? 'Ничего не найдено.' : 'Нет сообщений. Начните переписку!'}</div>
              ) : (
                shown.map((message) => (
                  <OrgMessageItem
                    key={message.id}
                    message={message}
                    myKey={myKey}
                    orgId={org.id}
                    channelId={channel.id}
                    onReply={() => setReplyTo(message)}
                    onAuthor={setCardKey}
                  />
                ))
              )}
              <div ref={listEnd} />
            </div>
            {typing ? (
              <div className="org-typing-line">
                <span className="typing-dots">
                  <span />
                  <span />
                  <span />
                </span>
                {typing}
              </div>
            ) : null}
            <OrgComposer
              orgId={org.id}
              channel={channel}
              onShowTasks={() => setTab('tasks')}
              onStartMeeting={MeetingWindow ? onStartMeeting : undefined}
            />
          </>
        ) : null}
      </div>
      {thread ? <ThreadPane orgId={org.id} channelId={channel.id} parent={thread} /> : null}
      {meetingOpen && meeting && MeetingWindow ? (
        <MeetingWindow orgId={org.id} meeting={meeting} onLeave={() => setMeetingOpen(false)} />
      ) : null}
      {cardKey !== null ? (
        <MemberCard member={cardMember} memberKey={cardKey} myKey={myKey} onClose={() => setCardKey(null)} />
      ) : null}
    </div>
  );
}
