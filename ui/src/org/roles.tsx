// Roles as the page shows them (the sidebar, the people pane, the member rows
// and card, the mention list), and the dates of joining as Russian long dates.
const ROLE_LABELS: Readonly<Record<string, string>> = {
  owner: 'Владелец',
  admin: 'Администратор',
  member: 'Участник',
  guest: 'Гость',
};

export const roleLabel = (role: string) => ROLE_LABELS[role] ?? role;

const KNOWN_BADGES = new Set(['owner', 'admin', 'guest']);

export function RoleBadge({ role }: { role: string }) {
  return <span className={`org-role-badge role-${KNOWN_BADGES.has(role) ? role : 'other'}`}>{roleLabel(role)}</span>;
}

// "17 декабря 2026": the day, the month's name in the genitive, the year.
export function longDate(text: string): string {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  const parts = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'long', year: 'numeric' }).formatToParts(date);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((entry) => entry.type === type)?.value ?? '';
  return `${part('day')} ${part('month')} ${part('year')}`;
}

export const canInvite = (role: string | null | undefined) => role === 'owner' || role === 'admin';

// Counts above 99 are written "99+".
export const countText = (count: number) => (count > 99 ? '99+' : String(count));

export const memberInitials = (name: string) => name.slice(0, 2).toUpperCase();

export function MemberPicture({ name, url, size }: { name: string; url?: string | null; size: number }) {
  return url ? (
    <img className="org-member-picture" src={url} alt="" style={{ width: size, height: size }} />
  ) : (
    <span className="org-member-picture initials" style={{ width: size, height: size, fontSize: size / 3 }}>
      {memberInitials(name)}
    </span>
  );
}
