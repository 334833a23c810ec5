export function UnreadBadge({ count }: { count: number }) {
  return count > 0 ? <span className="unread-badge">{count > 99 ? '99+' : count}</span> : null;
}
