import { useEffect, useRef, useState } from 'react';
import { copyText } from '../bridge/clipboard';
import type { OrgInvite, OrgMember } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { canInvite, longDate, MemberPicture, RoleBadge, roleLabel } from './roles';
import './org.css';

const INVITE_ROLES = ['member', 'admin', 'guest'] as const;
const VALIDITY_DAYS: ReadonlyArray<{ days: number; label: string }> = [
  { days: 1, label: '1 день' },
  { days: 7, label: '7 дней' },
  { days: 30, label: '30 дней' },
];
const COPIED_SHOWN_MS = 2000;

export const matchesMemberSearch = (member: OrgMember, search: string) =>
  member.nickname.toLowerCase().includes(search.toLowerCase());

function InvitePanel({ orgId }: { orgId: string }) {
  const createOrgInvite = useAppStore((state) => state.createOrgInvite);
  const [role, setRole] = useState<string>('member');
  const [days, setDays] = useState(7);
  const [creating, setCreating] = useState(false);
  const [invite, setInvite] = useState<OrgInvite | null>(null);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const create = async () => {
    setCreating(true);
    try {
      setInvite(await createOrgInvite(orgId, role, days * 24));
    } catch {
      // The panel stays as it was.
    } finally {
      setCreating(false);
    }
  };

  const copy = async () => {
    if (!invite || !(await copyText(invite.token))) return;
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_SHOWN_MS);
  };

  return (
    <div className="org-invite-panel">
      <div className="org-invite-title">Новое приглашение</div>
      <div className="org-invite-choices">
        <select className="input" aria-label="Роль" value={role} onChange={(event) => setRole(event.target.value)}>
          {INVITE_ROLES.map((choice) => (
            <option key={choice} value={choice}>
              {roleLabel(choice)}
            </option>
          ))}
        </select>
        <select className="input" aria-label="Срок" value={days} onChange={(event) => setDays(Number(event.target.value))}>
          {VALIDITY_DAYS.map((choice) => (
            <option key={choice.days} value={choice.days}>
              {choice.label}
            </option>
          ))}
        </select>
        <button type="button" className="btn-primary" disabled={creating} onClick={() => void create()}>
          {creating ? '...' : 'Создать'}
        </button>
      </div>
      {invite ? (
        <>
          <div className="org-invite-token">
            <input className="input mono" readOnly value={invite.token} onClick={(event) => event.currentTarget.select()} />
            <button type="button" onClick={() => void copy()}>
              {copied ? '✓' : '📋 Копировать'}
            </button>
          </div>
          <div className="org-hint">
            Передайте токен коллеге — он вводит его во вкладке «Вступить» при добавлении организации.
          </div>
        </>
      ) : null}
    </div>
  );
}

function MemberRow({ member, ownerPk, myKey }: { member: OrgMember; ownerPk: string; myKey: string }) {
  const role = member.user_pk === ownerPk ? 'owner' : member.role;
  return (
    <div className="org-member-row" data-member={member.user_pk}>
      <MemberPicture name={member.nickname} url={member.avatar_url} size={38} />
      <div className="org-member-text">
        <div className="org-member-name">
          <bdi>{member.nickname}</bdi>
          {member.user_pk === myKey ? ' (вы)' : ''}
        </div>
        <div className="org-member-facts">
          {roleLabel(role)} · вступил {longDate(member.joined_at)}
        </div>
      </div>
      <RoleBadge role={role} />
    </div>
  );
}

// The content view "people": the organisation's members, searchable, and for
// owners and administrators the invitations.
export function PeoplePane() {
  const org = useAppStore((state) => state.activeOrg);
  const members = useAppStore((state) => state.orgMembers);
  const myKey = useAppStore((state) => state.identity?.public_key ?? '');
  const loadOrgMembers = useAppStore((state) => state.loadOrgMembers);
  const [loading, setLoading] = useState(false);
  const [inviteOpen, setInviteOpen] = useState(false);
  const [search, setSearch] = useState('');
  const orgId = org?.id;

  useEffect(() => {
    if (!orgId) return;
    let current = true;
    setLoading(true);
    void loadOrgMembers(orgId).finally(() => {
      if (current) setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [orgId, loadOrgMembers]);

  if (!org) return <div className="org-pane-empty">Выберите организацию</div>;

  const inviter = canInvite(org.role);
  const shown = members.filter((member) => matchesMemberSearch(member, search));
  return (
    <div className="org-people">
      <div className="org-people-header">
        <div>
          <div className="org-people-title">Участники</div>
          <div className="org-people-count">
            <bdi>{org.name}</bdi> · {org.member_count ?? members.length} чел.
          </div>
        </div>
        {inviter ? (
          <button type="button" className="btn-primary" onClick={() => setInviteOpen((open) => !open)}>
            + Пригласить
          </button>
        ) : null}
      </div>
      {inviter && inviteOpen ? <InvitePanel orgId={org.id} /> : null}
      <input
        className="input org-people-search"
        placeholder="Поиск участников..."
        aria-label="Поиск участников"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      <div className="org-member-list">
        {loading ? (
          <div className="org-hint">Загрузка...</div>
        ) : shown.length === 0 ? (
          <div className="org-hint">Нет участников</div>
        ) : (
          shown.map((member) => <MemberRow key={member.user_pk} member={member} ownerPk={org.owner_pk} myKey={myKey} />)
        )}
      </div>
    </div>
  );
}
