import { useEffect, useState } from 'react';
import type { OrgChannel, OrgTeam } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import type { OrgSidebarProps, OrgView } from '../viewSlots/shellViews';
import { channelMark } from './channelMark';
import { NewChannelDialog } from './NewChannelDialog';
import { NewTeamDialog } from './NewTeamDialog';
import { countText, roleLabel } from './roles';
import './org.css';

interface SectionButtonProps {
  view: OrgView;
  icon: string;
  label: string;
  active: boolean;
  // Entries not seen yet; a badge above 0.
  unseen: number;
  onClick(): void;
}

function SectionButton({ view, icon, label, active, unseen, onClick }: SectionButtonProps) {
  return (
    <button
      type="button"
      className={`org-section-button${active ? ' active' : ''}`}
      data-view={view}
      aria-pressed={active}
      onClick={onClick}
    >
      <span className="mono-icon">{icon}</span>
      <span>{label}</span>
      {unseen > 0 ? <span className="org-activity-badge">{countText(unseen)}</span> : null}
    </button>
  );
}

function ChannelRow({ channel, open, onClick }: { channel: OrgChannel; open: boolean; onClick(): void }) {
  const unread = channel.unread_count ?? 0;
  return (
    <button type="button" className={`org-channel-row${open ? ' open' : ''}`} data-channel={channel.id} onClick={onClick}>
      <span className="org-channel-mark">{channelMark(channel)}</span>
      <span className="org-channel-name">{channel.name}</span>
      {unread > 0 ? <span className="org-count-badge">{countText(unread)}</span> : null}
    </button>
  );
}

const SECTIONS: ReadonlyArray<{ view: OrgView; icon: string; label: string }> = [
  { view: 'activity', icon: '🔔', label: 'Активность' },
  { view: 'people', icon: '👥', label: 'Участники' },
  { view: 'calendar', icon: '📅', label: 'Календарь' },
];

// The section "orgs"'s sidebar: the active organisation, its three views and its
// teams with their channels. The expanded teams and the loaded channel lists
// live as long as the sidebar is shown.
export function OrgSidebar({ view, onShowView, onChannel }: OrgSidebarProps) {
  const org = useAppStore((state) => state.activeOrg);
  const teams = useAppStore((state) => state.orgTeams);
  const openChannelId = useAppStore((state) => state.activeOrgChannel?.id);
  const setActiveTeam = useAppStore((state) => state.setActiveTeam);
  const setActiveOrgChannel = useAppStore((state) => state.setActiveOrgChannel);
  const loadOrgChannels = useAppStore((state) => state.loadOrgChannels);
  const markOrgActivityRead = useAppStore((state) => state.markOrgActivityRead);
  const unseenActivity = useAppStore((state) => state.orgActivity.filter((entry) => !entry.is_read).length);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [channelCache, setChannelCache] = useState<Readonly<Record<string, OrgChannel[]>>>({});
  const [teamDialogOpen, setTeamDialogOpen] = useState(false);
  const [channelDialogTeam, setChannelDialogTeam] = useState<string | null>(null);
  const cacheChannels = (teamId: string, channels: OrgChannel[]) =>
    setChannelCache((cache) => ({ ...cache, [teamId]: channels }));

  const expandTeam = (orgId: string, team: OrgTeam) => {
    setExpanded((set) => new Set(set).add(team.id));
    if (team.id in channelCache) return;
    loadOrgChannels(orgId, team.id).then(
      (channels) => cacheChannels(team.id, channels),
      () => {
        // The team shows the channels of its record.
      },
    );
  };

  // An organisation of one team opens with it expanded (a new one has just "General").
  const orgId = org?.id;
  const onlyTeam = teams.length === 1 ? teams[0] : null;
  useEffect(() => {
    if (orgId && onlyTeam) expandTeam(orgId, onlyTeam);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per organisation and team shown; a team folded by hand stays folded
  }, [orgId, onlyTeam?.id]);

  if (!org) return <div className="org-sidebar org-sidebar-empty">Выберите организацию</div>;

  const toggleTeam = (team: OrgTeam) => {
    if (expanded.has(team.id)) setExpanded((set) => new Set([...set].filter((id) => id !== team.id)));
    else expandTeam(org.id, team);
  };

  const chooseChannel = (channel: OrgChannel) => {
    setActiveTeam(teams.find((team) => team.id === channel.team_id) ?? null);
    setActiveOrgChannel(channel);
    onChannel();
  };

  return (
    <div className="org-sidebar">
      <div className="org-sidebar-header">
        <div className="org-sidebar-name" title={org.name}>
          {org.name}
        </div>
        <div className="org-sidebar-role">{roleLabel(org.role || 'member')}</div>
      </div>
      {SECTIONS.map((section) => (
        <SectionButton
          key={section.view}
          view={section.view}
          icon={section.icon}
          label={section.label}
          active={view === section.view}
          unseen={section.view === 'activity' ? unseenActivity : 0}
          onClick={() => {
            onShowView(section.view);
            // Opening the activity is seeing it.
            if (section.view === 'activity' && unseenActivity > 0) void markOrgActivityRead(org.id);
          }}
        />
      ))}
      <div className="org-team-list">
        {teams.length === 0 ? <div className="org-hint">Нет команд. Создайте первую.</div> : null}
        {teams.map((team) => {
          const open = expanded.has(team.id);
          const channels = channelCache[team.id] ?? team.channels ?? [];
          return (
            <div key={team.id} className="org-team" data-team={team.id}>
              <div className="org-team-row" title={team.name} onClick={() => toggleTeam(team)}>
                {/* The keyboard's way to the row's own click. */}
                <button type="button" className="org-team-toggle" aria-expanded={open}>
                  <span className="org-team-arrow" aria-hidden="true">
                    {open ? '▼' : '▶'}
                  </span>
                  <span className="org-team-name">{team.name.toUpperCase()}</span>
                </button>
                <button
                  type="button"
                  className="org-team-add"
                  title="Добавить канал"
                  onClick={(event) => {
                    event.stopPropagation();
                    setChannelDialogTeam(team.id);
                  }}
                  aria-label="Добавить канал"
                >
                  <span aria-hidden="true">+</span>
                </button>
              </div>
              {open
                ? channels.map((channel) => (
                    <ChannelRow
                      key={channel.id}
                      channel={channel}
                      open={channel.id === openChannelId}
                      onClick={() => chooseChannel(channel)}
                    />
                  ))
                : null}
            </div>
          );
        })}
      </div>
      <button type="button" className="org-add-team" onClick={() => setTeamDialogOpen(true)}>
        + Добавить команду
      </button>
      {teamDialogOpen ? (
        <NewTeamDialog
          orgId={org.id}
          onCreated={(team) => {
            setTeamDialogOpen(false);
            setExpanded((set) => new Set(set).add(team.id));
            cacheChannels(team.id, team.channels ?? []);
            // The template's channels were created after the team's answer.
            loadOrgChannels(org.id, team.id).then(
              (channels) => cacheChannels(team.id, channels),
              () => {},
            );
          }}
          onClose={() => setTeamDialogOpen(false)}
        />
      ) : null}
      {channelDialogTeam !== null ? (
        <NewChannelDialog
          orgId={org.id}
          teamId={channelDialogTeam}
          onCreated={(channel) => {
            const known = (teamId: string) => teams.find((team) => team.id === teamId)?.channels ?? [];
            setChannelCache((cache) => ({
              ...cache,
              [channel.team_id]: [...(cache[channel.team_id] ?? known(channel.team_id)), channel],
            }));
            setChannelDialogTeam(null);
            chooseChannel(channel);
          }}
          onClose={() => setChannelDialogTeam(null)}
        />
      ) : null}
    </div>
  );
}
