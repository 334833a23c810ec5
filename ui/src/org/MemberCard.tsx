import { Modal } from '../kit/Modal';
import type { OrgMember } from '../native/orgRecords';
import { longDate, MemberPicture, RoleBadge } from './roles';

export interface MemberCardProps {
  member: OrgMember | null;
  memberKey: string;
  myKey: string;
  onClose(): void;
}

// The small card of a message's author; an author who is not among the loaded
// members is shown by key.
export function MemberCard({ member, memberKey, myKey, onClose }: MemberCardProps) {
  const name = member?.nickname || `${memberKey.slice(0, 16)}…`;
  return (
    <Modal onClose={onClose} label={name} dim="rgba(0,0,0,0.35)" layer={3000} className="org-member-card">
      <button type="button" className="org-member-card-close" title="Закрыть" onClick={onClose} aria-label="Закрыть">
        <span aria-hidden="true">✕</span>
      </button>
      <MemberPicture name={name} url={member?.avatar_url} size={72} />
      <div className="org-member-card-name">
        {name}
        {memberKey === myKey ? ' (вы)' : ''}
      </div>
      <RoleBadge role={member?.role ?? 'member'} />
      {member ? <div className="org-member-card-since">Участник с {longDate(member.joined_at)}</div> : null}
    </Modal>
  );
}
