// Typed wrappers of the native commands. Argument keys are camelCase as the
// dispatcher reads them; a rejection carries the native error text.
import { callAsync, callSync } from './call';
import type {
  Channel,
  ChannelPost,
  Chat,
  Contact,
  ContactRequest,
  DirectoryUser,
  EmailLoginAnswer,
  GroupMember,
  IdentityRecord,
  LinkPreview,
  OutboxItem,
  PaymentResult,
  Reaction,
  RegisterAnswer,
  SearchHit,
  ServerSession,
  ServerStatus,
  ServerStickerPack,
  ServerUserGift,
  SessionDescription,
  Settings,
  StoredMessage,
  StoreListing,
  SupportTicket,
  TotpSetup,
} from './records';

// Identity, windows and tray.
export const getIdentity = () => callSync<IdentityRecord>('get_identity');
// Refused with STORED_IDENTITY_KEPT while the device keeps an identity, unless
// replaceStored confirms that the new one replaces it.
export const createIdentity = (nickname: string, options: { replaceStored?: boolean } = {}) =>
  callSync<IdentityRecord>('create_identity', { nickname, ...options });
export const STORED_IDENTITY_KEPT = 'A stored identity would be replaced';
// The identity this device keeps while none is open (public_key '' when none),
// and carrying on with it under a nickname.
export const getStoredIdentity = () => callSync<{ public_key: string }>('get_stored_identity');
export const resumeStoredIdentity = (nickname: string) => callSync<IdentityRecord>('resume_stored_identity', { nickname });
export const exportKeys = () => callSync<string>('export_keys');
// Puts a secret on the desktop's clipboard, kept out of clipboard managers and
// taken off after a minute unless something else was copied since.
export const copySecret = (text: string) => callSync<null>('copy_secret', { text });
export interface ImportOptions {
  // Names the restored identity; without one the stored nickname stays.
  nickname?: string;
  // The signed-in account's key: any other key is refused before it is stored.
  expectedPublicKey?: string;
}
export const importKeys = (encoded: string, options: ImportOptions = {}) =>
  callSync<IdentityRecord>('import_keys', { encoded, ...options });
// import_keys' refusal of a key that is not expectedPublicKey's.
export const IMPORT_KEY_MISMATCH = 'Key does not match the expected account';
export const signOut = () => callSync<null>('sign_out');
export const openChatWindow = (chatId: number) => callAsync<null>('open_chat_window', { chatId });
export const setTrayUpdateBadge = (version: string) => callSync<null>('set_tray_update_badge', { version });
export const fixUpdatePermissions = () => callSync<string>('fix_update_permissions');

// Settings, status and the stealth list.
export const getSettings = () => callSync<Settings>('get_settings');
export const saveSettings = (settings: Settings) => callSync<null>('save_settings', { settings });
export const setStatus = (status: string, text: string) => callSync<null>('set_status', { status, text });
export const getStealthList = () => callSync<string[]>('get_stealth_list');
export const addStealth = (pk: string) => callSync<null>('add_stealth', { pk });
export const removeStealth = (pk: string) => callSync<null>('remove_stealth', { pk });
// The account's e-mail remembered after an e-mail sign-in or registration (null when none).
export const getRememberedEmail = () => callSync<string | null>('get_remembered_email');
export const saveRememberedEmail = (email: string) => callSync<null>('save_remembered_email', { email });

// Contacts and contact requests.
export const getContacts = () => callSync<Contact[]>('get_contacts');
// The contacts the user blocked, which get_contacts leaves out.
export const getBlockedContacts = () => callSync<Contact[]>('get_blocked_contacts');
export const deleteContact = (publicKey: string) => callSync<null>('delete_contact', { publicKey });
export interface ContactChange {
  publicKey: string;
  alias: string | null;
  notes: string | null;
  isFavorite: boolean;
  isBlocked: boolean;
}
export const updateContact = (change: ContactChange) => callSync<null>('update_contact', { ...change });
export const setContactFolder = (publicKey: string, folder: string | null) =>
  callSync<null>('set_contact_folder', { publicKey, folder });
export const getSafetyNumber = (peerPk: string) => callSync<string>('get_safety_number', { peerPk });
export const getContactRequests = () => callSync<ContactRequest[]>('get_contact_requests');
export const acceptContactRequest = (publicKey: string, nickname: string) =>
  callSync<null>('accept_contact_request', { publicKey, nickname });
export const rejectContactRequest = (publicKey: string) => callSync<null>('reject_contact_request', { publicKey });
export const sendContactRequest = (recipientPk: string, nickname: string) =>
  callAsync<null>('send_contact_request', { recipientPk, nickname });

// Chats, messages and reactions.
export const getChats = () => callSync<Chat[]>('get_chats');
// An older page ends at the oldest message held: its second and, for the other
// messages of that second, its id.
export const getMessages = (chatId: number, limit: number, before?: Pick<StoredMessage, 'timestamp' | 'id'>) =>
  callSync<StoredMessage[]>(
    'get_messages',
    before === undefined ? { chatId, limit } : { chatId, limit, before: before.timestamp, beforeId: before.id },
  );
export const markRead = (chatId: number) => callSync<null>('mark_read', { chatId });
export const decryptMessageText = (encryptedJson: string) => callSync<string>('decrypt_message_text', { encryptedJson });
export const getReactions = (chatId: number) => callSync<Reaction[]>('get_reactions', { chatId });
export interface OutgoingText {
  recipientPk: string;
  text: string;
  replyTo: number | null;
  expireAfter: number | null;
  scheduledAt: number | null;
}
export const sendMessage = (message: OutgoingText) => callSync<number>('send_message', { ...message });
export interface OutgoingFile {
  recipientPk: string;
  fileName: string;
  mimeType: string;
  dataBase64: string;
}
export const sendFile = (file: OutgoingFile) => callAsync<number>('send_file', { ...file });
export const sendSticker = (recipientPk: string, stickerId: string, stickerUrl: string) =>
  callSync<number>('send_sticker', { recipientPk, stickerId, stickerUrl });
export const editMessage = (msgId: number, chatId: number, newText: string) =>
  callSync<null>('edit_message_cmd', { msgId, chatId, newText });
export const deleteMessage = (msgId: number, chatId: number) => callSync<null>('delete_message_cmd', { msgId, chatId });
export const addReaction = (msgId: number, chatId: number, emoji: string) =>
  callSync<null>('add_reaction_cmd', { msgId, chatId, emoji });
export const removeReaction = (msgId: number, chatId: number, emoji: string) =>
  callSync<null>('remove_reaction_cmd', { msgId, chatId, emoji });
export const searchMessages = (query: string, limit?: number) =>
  callSync<SearchHit[]>('search_messages', limit === undefined ? { query } : { query, limit });
export const deleteChat = (chatId: number) => callSync<null>('delete_chat', { chatId });
// The chat's unsent text ('' when none); an empty text removes it. A deleted
// chat's draft goes with it, and sign_out removes every draft.
export const getDraft = (chatId: number) => callSync<string>('get_draft', { chatId });
export const saveDraft = (chatId: number, text: string) => callSync<null>('save_draft', { chatId, text });
// save_draft's refusal for a chat that is not stored (any more).
export const NO_SUCH_CHAT = 'No such chat';

// Groups.
export const createGroup = (name: string, memberPks: string[]) => callSync<string>('create_group', { name, memberPks });
export const sendGroupMessage = (groupId: string, text: string) => callSync<null>('send_group_message', { groupId, text });
export const getGroupMembers = (groupId: string) => callSync<GroupMember[]>('get_group_members', { groupId });
export const leaveGroup = (groupId: string) => callSync<null>('leave_group', { groupId });
export const deleteGroup = (groupId: string) => callSync<null>('delete_group', { groupId });

// Outbox.
export const getOutbox = (status: string, limit: number) => callSync<OutboxItem[]>('get_outbox', { status, limit });
export const cancelOutbox = (msgId: number) => callSync<null>('cancel_outbox', { msgId });

// Server session and account.
export const serverStatus = () => callAsync<ServerStatus>('server_status');
export const serverGetUser = (pkOrCustomId: string) => callAsync<DirectoryUser>('server_get_user', { pkOrCustomId });
export const serverEmailLogin = (emailOrUsername: string, password: string) =>
  callAsync<EmailLoginAnswer>('server_email_login', { emailOrUsername, password });
export const serverEmailRegister = (pk: string, email: string, username: string, password: string) =>
  callAsync<RegisterAnswer>('server_email_register', { pk, email, username, password });
export const serverTotpVerify = (tempToken: string, code: string) =>
  callAsync<EmailLoginAnswer>('server_totp_verify', { tempToken, code });
export const serverTotpStatus = () => callAsync<{ enabled: boolean }>('server_totp_status');
export const serverTotpSetup = () => callAsync<TotpSetup>('server_totp_setup');
export const serverTotpEnable = (code: string) => callAsync<null>('server_totp_enable', { code });
export const serverTotpDisable = (code: string) => callAsync<null>('server_totp_disable', { code });
export const serverListSessions = () => callAsync<ServerSession[]>('server_list_sessions');
export const serverRevokeSession = (sessionToken: string) => callAsync<null>('server_revoke_session', { sessionToken });
export const serverRevokeAllSessions = () => callAsync<null>('server_revoke_all_sessions');
export interface ProfileChange {
  nickname: string | null;
  avatarUrl: string | null;
  statusText: string | null;
  customId: string | null;
}
export const serverUpdateProfile = (change: ProfileChange) => callAsync<null>('server_update_profile', { ...change });

// Chat extras on the server.
export const sendTyping = (recipientPk: string, isTyping: boolean) => callAsync<null>('send_typing', { recipientPk, isTyping });
export const sendNudge = (recipientPk: string) => callAsync<null>('send_nudge', { recipientPk });
// Pins and polls name the local chat (and message); the native side turns them
// into the service's ids it learnt for them.
export const serverPinMessage = (chatId: number, msgId: number) => callAsync<null>('server_pin_message', { chatId, msgId });
export const serverUnpinMessage = (chatId: number) => callAsync<null>('server_unpin_message', { chatId });
// The chat's messages that can be pinned: those the service named when they were posted.
export const getPinnableMessages = (chatId: number) => callSync<number[]>('get_pinnable_messages', { chatId });
export interface PollDraft {
  chatId: number;
  question: string;
  options: string[];
  isMultiple: boolean;
  isAnonymous: boolean;
}
export const serverCreatePoll = (poll: PollDraft) => callAsync<unknown>('server_create_poll', { ...poll });
export const serverVotePoll = (pollId: string, optionIndices: number[]) =>
  callAsync<unknown>('server_vote_poll', { pollId, optionIndices });

// Call signalling.
export const sendCallInvite = (toPk: string, callType: string, offer: SessionDescription) =>
  callAsync<null>('send_call_invite', { toPk, callType, offer });
export const sendCallAnswer = (toPk: string, answer: SessionDescription) => callAsync<null>('send_call_answer', { toPk, answer });
export const sendCallIce = (toPk: string, candidate: unknown) => callAsync<null>('send_call_ice', { toPk, candidate });
export const sendCallHangup = (toPk: string, reason: string) => callAsync<null>('send_call_hangup', { toPk, reason });

// Meetings of organisation channels: their signals, broadcasts and notes (the rest in orgCommands).
export const sendMeetingSignal = (orgId: string, meetingId: string, signalType: string, toPk: string, data: unknown) =>
  callAsync<null>('server_send_meeting_signal', { orgId, meetingId, signalType, toPk, data });
export const sendMeetingBroadcast = (orgId: string, meetingId: string, msgType: string, payload: unknown) =>
  callAsync<null>('server_send_meeting_broadcast', { orgId, meetingId, msgType, payload });
export const getMeetingNotes = (meetingId: string) => callSync<string>('get_meeting_notes', { meetingId });
export const saveMeetingNotes = (meetingId: string, notes: string) => callSync<null>('save_meeting_notes', { meetingId, notes });

// Public channels.
export const serverGetChannels = (subscribedOnly: boolean, search?: string) =>
  callAsync<Channel[]>('server_get_channels', { subscribedOnly, search: search ?? null });
export const serverGetMyChannels = () => callAsync<Channel[]>('server_get_my_channels');
export const serverGetChannelPosts = (channelId: string, offset: number) =>
  callAsync<ChannelPost[]>('server_get_channel_posts', { channelId, offset });
export const serverCreateChannel = (name: string, description: string, avatarUrl: string) =>
  callAsync<Channel>('server_create_channel', { name, description, avatarUrl });
export interface ChannelChange {
  name?: string;
  description?: string;
}
export const serverPatchChannel = (channelId: string, change: ChannelChange) =>
  callAsync<Channel>('server_patch_channel', { channelId, ...change });
export const serverPostChannel = (channelId: string, content: string, contentType?: string) =>
  callAsync<ChannelPost>('server_post_channel', { channelId, content, contentType: contentType ?? null });
export const serverSubscribeChannel = (channelId: string) => callAsync<null>('server_subscribe_channel', { channelId });
export const serverUnsubscribeChannel = (channelId: string) => callAsync<null>('server_unsubscribe_channel', { channelId });
export const serverDeleteChannelPost = (channelId: string, postId: string) =>
  callAsync<null>('server_delete_channel_post', { channelId, postId });
export const serverDeleteChannel = (channelId: string) => callAsync<null>('server_delete_channel', { channelId });

// The support desk.
export const getSupportHistory = () => callAsync<SupportTicket[] | null>('get_support_history');
export const sendSupportMessage = (message: string) => callAsync<null>('send_support_message', { message });

// The sticker and gift store.
export const serverGetStore = () => callAsync<StoreListing>('server_get_store');
export const serverGetMyStickers = () => callAsync<ServerStickerPack[]>('server_get_my_stickers');
export const serverGetMyGifts = () => callAsync<ServerUserGift[]>('server_get_my_gifts');
export const serverSendGift = (giftId: string, toPk: string, message?: string) =>
  callAsync<null>('server_send_gift', { giftId, toPk, message: message ?? null });
export const serverBuy = (itemType: string, itemId: string) => callAsync<PaymentResult>('server_buy', { itemType, itemId });

// Link previews.
export const fetchLinkPreview = (url: string) => callAsync<LinkPreview>('fetch_link_preview', { url });
