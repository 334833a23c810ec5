import { avatarColor } from './avatarColor';

// A contact's round picture, or the first letter of its name on its colour.
export function ContactAvatar({
  name,
  publicKey,
  picture,
  status,
}: {
  name: string;
  publicKey: string;
  picture: string | null;
  status: string;
}) {
  return (
    <div className="row-avatar" style={picture ? undefined : { background: avatarColor(publicKey) }}>
      {picture ? <img src={picture} alt="" /> : <span className="row-avatar-letter">{name.charAt(0).toUpperCase()}</span>}
      <span className={`status-dot ${status} row-status-dot`} />
    </div>
  );
}
