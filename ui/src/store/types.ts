import type {
  Chat,
  Contact,
  ContactRequest,
  GroupMember,
  IdentityRecord,
  Reaction,
  SearchHit,
  StoredMessage,
} from '../native/records';

export type Page = 'onboarding' | 'main' | 'settings';

// get_identity's answer with the account fields the page keeps in local storage.
export interface StoreIdentity extends IdentityRecord {
  email?: string;
  username?: string;
  user_id?: string;
}

export type ToastType = 'message' | 'request' | 'error' | 'success';

export interface Toast {
  id: number;
  type: ToastType;
  title: string;
  body?: string;
  chatId?: number;
  senderPk?: string;
}

export type NewToast = Omit<Toast, 'id'>;

// Presence learnt from "contact-status"; the native side does not store it, so it
// is laid over every contact list the page loads.
export interface Presence {
  status: string;
  status_text?: string;
  avatar?: string;
}

export interface PeopleSlice {
  identity: StoreIdentity | null;
  contacts: Contact[];
  // Left out of `contacts`, kept so that they can be found and unblocked.
  blockedContacts: Contact[];
  presence: Readonly<Record<string, Presence>>;
  contactRequests: ContactRequest[];
  typingUsers: Readonly<Record<string, boolean>>;
  myStatus: string;
  myAvatar: string | null;
  setIdentity(identity: StoreIdentity | null): void;
  loadIdentity(): Promise<void>;
  // Loads the contacts and, beside them, the blocked ones (whose list stays as it
  // was when only it fails).
  loadContacts(): Promise<void>;
  addContact(publicKey: string, nickname: string): Promise<void>;
  deleteContact(publicKey: string): Promise<void>;
  updateContactStatus(publicKey: string, status: string, statusText?: string, avatar?: string): void;
  loadContactRequests(): Promise<void>;
  setTyping(publicKey: string, isTyping: boolean): void;
  sendTyping(recipientPk: string, isTyping: boolean): Promise<void>;
  setMyStatus(status: string, text?: string): void;
  setMyAvatar(avatar: string | null): void;
}

export interface ChatSlice {
  chats: Chat[];
  activeChat: Chat | null;
  openTabs: Chat[];
  activeTabId: number | null;
  pinnedTabIds: ReadonlySet<number>;
  recentlyClosedTabs: Chat[];
  loadChats(): Promise<void>;
  setActiveChat(chat: Chat | null): void;
  // The stored chat that a placeholder's first message created takes the placeholder's tab.
  adoptStoredChat(placeholderId: number, stored: Chat): void;
  openTab(chat: Chat): void;
  switchTab(chatId: number): void;
  closeTab(chatId: number): void;
  // Removes the tabs of chats that are gone (deleted chats, deleted contacts)
  // from the row and from the closed tabs: they are not reopened. A gone active
  // chat leaves nothing selected.
  dropTabs(isGone: (tab: Chat) => boolean): void;
  reorderTabs(from: number, to: number): void;
  togglePinTab(chatId: number): void;
  reopenLastClosedTab(): void;
  markActiveChatRead(): Promise<void>;
  createGroup(name: string, memberPks: string[]): Promise<string>;
  sendGroupMessage(groupId: string, text: string): Promise<void>;
  getGroupMembers(groupId: string): Promise<GroupMember[]>;
  leaveGroup(groupId: string): Promise<void>;
  deleteGroup(groupId: string): Promise<void>;
  deleteChat(chatId: number): Promise<void>;
}

export interface OutgoingMessageOptions {
  replyTo?: number | null;
  expireAfter?: number | null;
  scheduledAt?: number | null;
}

// The pinned bar of a chat: the message (null when it is not kept here), the
// first characters of its text and its sender.
export interface PinnedMessage {
  messageId: number | null;
  text: string;
  senderKey: string;
}

export interface MessageSlice {
  messages: StoredMessage[];
  decryptedMessages: Readonly<Record<number, string>>;
  reactions: Readonly<Record<number, Reaction[]>>;
  // The furthest delivery status announced per message id, of any chat.
  deliveryStatuses: Readonly<Record<number, StoredMessage['status']>>;
  // Per local chat id; a chat without a pin has no entry.
  pins: Readonly<Record<number, PinnedMessage>>;
  searchResults: SearchHit[];
  searchQuery: string;
  loadMessages(chatId: number): Promise<void>;
  // The page older than the oldest message held.
  loadMoreMessages(chatId: number, oldest: Pick<StoredMessage, 'timestamp' | 'id'>): Promise<number>;
  sendMessage(recipientPk: string, text: string, options?: OutgoingMessageOptions): Promise<void>;
  addReaction(msgId: number, chatId: number, emoji: string): Promise<void>;
  removeReaction(msgId: number, chatId: number, emoji: string): Promise<void>;
  editMessage(msgId: number, chatId: number, newText: string): Promise<void>;
  deleteMessage(msgId: number, chatId: number): Promise<void>;
  updateReaction(messageId: number, senderKey: string, emoji: string, action: string): void;
  applyMessageEdit(messageId: number, newText: string): void;
  applyMessageDelete(messageId: number): void;
  applyMessageStatus(messageId: number, status: StoredMessage['status']): void;
  applyReadReceipt(peerPk: string): void;
  // Shows the bar once the service took the pin; a refusal is passed on.
  pinMessage(chatId: number, messageId: number, shown: { text: string; senderKey: string }): Promise<void>;
  // Removes the bar at once, whatever the service answers.
  unpinMessage(chatId: number): Promise<void>;
  applyPinUpdate(chatId: number, pin: PinnedMessage | null): void;
  searchMessages(query: string): Promise<void>;
  clearSearch(): void;
}

export interface UiSlice {
  page: Page;
  sidebarSearch: string;
  toasts: Toast[];
  serverConnected: boolean;
  setPage(page: Page): void;
  setSidebarSearch(text: string): void;
  addToast(toast: NewToast): void;
  removeToast(id: number): void;
  setServerConnected(connected: boolean): void;
}

// The slices the store makes itself.
export type CoreState = PeopleSlice & ChatSlice & MessageSlice & UiSlice;

// Everything a window's store holds. A feature folder that adds a slice (see
// AppSlice) declares its members here from its own folder, by declaration merging:
//   declare module '../store/types' { interface AppState extends SettingsSlice {} }
export interface AppState extends CoreState {}
