// Records the native side answers with: snake_case keys, times in Unix seconds,
// ids of local rows as integers.

export type PresenceStatus = 'online' | 'away' | 'busy' | 'dnd' | 'na' | 'invisible' | 'offline';

export interface IdentityRecord {
  nickname: string;
  public_key: string;
  has_identity: boolean;
}

export interface Contact {
  id: number;
  public_key: string;
  nickname: string;
  local_alias: string | null;
  status: string;
  status_text: string | null;
  last_seen: number | null;
  notes: string | null;
  is_blocked: boolean;
  is_favorite: boolean;
  added_at: number;
  verified: boolean;
  avatar_data: string | null;
  local_folder: string | null;
}

export interface ContactRequest {
  id: number;
  public_key: string;
  nickname: string;
  direction: 'incoming' | 'outgoing';
  status: 'pending' | 'accepted' | 'rejected';
  created_at: number;
}

export interface Chat {
  id: number;
  chat_type: 'direct' | 'group';
  peer_key: string | null;
  group_id: string | null;
  created_at: number;
  last_message: string | null;
  last_message_time: number | null;
  unread_count: number;
  group_name: string | null;
}

export type MessageContentType = 'text' | 'file' | 'image' | 'audio' | 'sticker' | 'system' | 'poll';
export type MessageStatus = 'queued' | 'sent' | 'delivered' | 'read' | 'failed';

export interface StoredMessage {
  id: number;
  chat_id: number;
  sender_key: string;
  content: string;
  content_type: MessageContentType;
  timestamp: number;
  status: MessageStatus;
  reply_to: number | null;
  edited_at: number | null;
  // 0 or 1 as stored; the page itself sets true when it applies a deletion.
  is_deleted: number | boolean;
  plaintext: string | null;
  // false for what travelled unsealed (stickers, polls): the service could have
  // written it in anyone's name. Absent in records the page makes itself.
  sealed?: boolean;
}

export interface Reaction {
  id: number;
  message_id: number;
  sender_key: string;
  emoji: string;
  created_at: number;
}

export interface GroupMember {
  group_id: string;
  public_key: string;
  nickname: string;
  is_admin: boolean;
  joined_at: number;
}

export interface SearchHit {
  msg_id: number;
  chat_id: number;
  sender_key: string;
  plaintext: string;
  timestamp: number;
  content_type: MessageContentType;
  chat_type: 'direct' | 'group';
  peer_key: string | null;
  group_id: string | null;
}

export interface OutboxItem {
  id: number;
  kind: 'direct' | 'group' | 'file';
  target: string;
  msg_id: number;
  payload: string;
  content_type: string;
  status: 'queued' | 'sent';
  attempts: number;
  next_retry_at: number;
  last_error: string | null;
  created_at: number;
  updated_at: number;
  // The file's name, for a file or picture; null for text.
  file_name: string | null;
}

export type ThemeSetting = 'system' | 'light' | 'dark';
export type SkinName = 'terminal' | 'icq' | 'matrix' | 'amber' | 'purple';

export interface Settings {
  nickname: string;
  public_key: string;
  status: string;
  status_text: string;
  lan_enabled: boolean;
  notify_sounds: boolean;
  theme: ThemeSetting;
  avatar_data: string;
  custom_id: string;
  auto_response: string;
  history_enabled: boolean;
  allow_list: string;
  deny_list: string;
  invisible_list: string;
  ignore_list: string;
  away_message: string;
  dnd_message: string;
  theme_skin: SkinName;
}

// The plain text of a file, picture or voice message.
export interface FileRecord {
  file_name: string;
  mime_type: string;
  data: string;
}

export interface ServerStatus {
  connected: boolean;
  authenticated: boolean;
  public_key: string | null;
}

// The signed-in account as the service describes it on sign-in.
export interface ServerUser {
  nickname?: string;
  public_key?: string;
  email?: string;
  [key: string]: unknown;
}

// A user's public profile from the service's user directory, as the native side reads it.
export interface DirectoryUser {
  public_key: string;
  nickname: string;
  avatar_url: string;
  status_text: string;
  custom_id: string | null;
  is_verified: boolean;
  is_online: boolean;
  // The service's own text.
  last_seen: string;
}

export interface EmailLoginAnswer {
  totp_required?: boolean;
  temp_token?: string;
  token?: string;
  user?: ServerUser;
  // The service's reason for a refusal.
  error?: string;
  [key: string]: unknown;
}

export interface RegisterAnswer {
  user?: ServerUser;
  token?: string;
  error?: string;
  [key: string]: unknown;
}

export interface TotpSetup {
  otp_auth: string;
  secret: string;
  [key: string]: unknown;
}

export interface ServerSession {
  token: string;
  current: boolean;
  [key: string]: unknown;
}

export interface SessionDescription {
  type: string;
  sdp: string;
}

// An offer or answer as the native side relays it: signed by the sender's
// identity key when the sender signs.
export interface SignedDescription extends SessionDescription {
  signature?: string;
}

// Public channels as the service describes them to the signed-in user.
export interface Channel {
  id: string;
  owner_pk: string;
  owner_nickname: string;
  name: string;
  description: string;
  avatar_url: string;
  subscriber_count: number;
  is_verified: boolean;
  is_subscribed: boolean;
  is_owner: boolean;
  created_at: string;
}

export interface ChannelPost {
  id: string;
  channel_id: string;
  channel_name: string;
  author_pk: string;
  content: string;
  content_type: string;
  view_count: number;
  created_at: string;
}

// The support desk's history: the user's tickets with the staff's replies.
export interface SupportReply {
  id: unknown;
  message: string;
  created_at: string;
}

export interface SupportTicket {
  id: unknown;
  message: string;
  created_at: string;
  status: string;
  replies?: SupportReply[] | null;
}

// The sticker and gift store.
export interface ServerSticker {
  id: string;
  pack_id: string;
  file_url: string;
  emoji: string;
  sort_order: number;
}

export interface ServerStickerPack {
  id: string;
  name: string;
  description: string;
  cover_url: string;
  price: number;
  is_free: boolean;
  is_active: boolean;
  stickers: ServerSticker[];
  is_purchased: boolean;
}

export interface ServerGift {
  id: string;
  name: string;
  description: string;
  image_url: string;
  price: number;
  is_active: boolean;
}

export interface ServerUserGift {
  id: string;
  gift: ServerGift;
  from_pk: string;
  from_name: string;
  message: string | null;
  is_visible: boolean;
  sent_at: string;
}

export interface PaymentResult {
  id: string;
  status: string;
  amount: number;
  currency: string;
  type: string;
  item_id: string | null;
}

export interface StoreListing {
  sticker_packs: ServerStickerPack[];
  gifts: ServerGift[];
  my_sticker_packs: ServerStickerPack[];
}

// A web address's card; `image` is a data: URL, or empty when the picture could not be had.
export interface LinkPreview {
  url: string;
  title: string | null;
  description: string | null;
  image: string | null;
  site_name: string | null;
}
