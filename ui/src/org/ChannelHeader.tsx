import type { ReactNode } from 'react';
import type { OrgChannel, OrgMeeting } from '../native/orgRecords';
import { channelMark } from './channelMark';

export type ChannelTab = 'messages' | 'tasks' | 'files';

const TABS: ReadonlyArray<{ tab: ChannelTab; label: string }> = [
  { tab: 'messages', label: 'Чат' },
  { tab: 'tasks', label: 'Задачи' },
  { tab: 'files', label: 'Файлы' },
];

export interface ChannelHeaderProps {
  channel: OrgChannel;
  tab: ChannelTab;
  muted: boolean;
  priority: boolean;
  searchOpen: boolean;
  meeting: OrgMeeting | null;
  inMeeting: boolean;
  // Whether this build has a meeting window to show; without one no meeting is
  // started or joined, as the user could not leave it.
  meetingAvailable: boolean;
  onTab(tab: ChannelTab): void;
  onToggleMuted(): void;
  onTogglePriority(): void;
  onToggleSearch(): void;
  onStartMeeting(): void;
  onJoinMeeting(): void;
  onOpenMeeting(): void;
}

function MeetingButton({ meeting, inMeeting, onStartMeeting, onJoinMeeting, onOpenMeeting }: ChannelHeaderProps) {
  if (!meeting) {
    return (
      <button
        type="button"
        className="org-meeting-button"
        title="Начать встречу"
        onClick={onStartMeeting}
        aria-label="Начать встречу"
      >
        <span aria-hidden="true">📹</span>
      </button>
    );
  }
  if (inMeeting) {
    return (
      <button type="button" className="org-meeting-button live" title="Открыть встречу" onClick={onOpenMeeting}>
        📹 В эфире
      </button>
    );
  }
  return (
    <button type="button" className="org-meeting-button join" title="Присоединиться к встрече" onClick={onJoinMeeting}>
      📹 Войти ({meeting.participants?.length ?? 0})
    </button>
  );
}

interface HeaderToggleProps {
  on: boolean;
  // The class the button takes while on.
  onClass?: string;
  title: string;
  onClick(): void;
  children: ReactNode;
}

function HeaderToggle({ on, onClass = 'on', title, onClick, children }: HeaderToggleProps) {
  return (
    <button
      type="button"
      className={`org-header-button${on ? ` ${onClass}` : ''}`}
      aria-pressed={on}
      title={title}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function ChannelHeader(props: ChannelHeaderProps) {
  const { channel, tab, muted, priority, searchOpen, onTab, onToggleMuted, onTogglePriority, onToggleSearch } = props;
  return (
    <div className="org-channel-header">
      <span className="org-channel-header-mark">{channelMark(channel)}</span>
      <div className="org-channel-title">
        <div className="org-channel-title-name">{channel.name}</div>
        {channel.description ? <div className="org-channel-title-description">{channel.description}</div> : null}
      </div>
      <HeaderToggle
        on={priority}
        onClass="priority"
        title={priority ? 'Приоритетный канал — уведомления всегда (нажми для отключения)' : 'Сделать приоритетным'}
        onClick={onTogglePriority}
      >
        🔴
      </HeaderToggle>
      <HeaderToggle on={searchOpen} title="Поиск в канале" onClick={onToggleSearch}>
        🔍
      </HeaderToggle>
      <HeaderToggle on={muted} title={muted ? 'Канал заглушён — нажми для включения' : 'Заглушить канал'} onClick={onToggleMuted}>
        {muted ? '🔕' : '🔔'}
      </HeaderToggle>
      <div className="org-channel-tabs" role="tablist">
        {TABS.map((entry) => (
          <button
            key={entry.tab}
            type="button"
            role="tab"
            aria-selected={entry.tab === tab}
            className={entry.tab === tab ? 'current' : undefined}
            onClick={() => onTab(entry.tab)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {props.meetingAvailable ? <MeetingButton {...props} /> : null}
    </div>
  );
}
