// The open chat: header, search bar, the message list grouped by day with
// paging, and the composer. What happens to single messages (menu, reactions,
// editing) is state of this view.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { shakePage } from '../local/nudgeShake';
import { openChatWindow, sendNudge } from '../native/commands';
import type { Chat, Contact, GroupMember, StoredMessage } from '../native/records';
import { isDeleted } from '../store/displayText';
import { MESSAGE_PAGE_SIZE } from '../store/messageSlice';
import { isStoredChatId } from '../store/selection';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { ForwardDialog } from '../gallery/ForwardDialog';
import type { Forwarded } from '../gallery/forward';
import { MediaGallery } from '../gallery/MediaGallery';
import { PinnedBar } from '../pins/PinnedBar';
import { usePinnable } from '../pins/usePinnable';
import { PollDialog } from '../polls/PollDialog';
import { usePollDialog } from '../polls/usePollDialog';
import { useShellViews } from '../viewSlots/ViewsContext';
import type { OutgoingCall } from '../viewSlots/shellViews';
import { currentMediaEngine, NO_ENGINE_TEXT } from '../media/currentEngine';
import { sendAttachment } from './attachments';
import './chat.css';
import { ChatHeader, type HeaderAction } from './ChatHeader';
import { chatTitle } from './chatIdentity';
import { ChatSearchBar } from './ChatSearchBar';
import { Composer, type ReplyTarget } from './Composer';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import { groupByDay } from './dayGroups';
import { isEditable } from './editable';
import { exportChatText, exportFileName } from './exportChat';
import { downloadText } from '../kit/download';
import { MessageBubble } from './MessageBubble';
import { MessageContextMenu, type MenuTarget } from './MessageContextMenu';
import { hasOwnReaction } from './reactionPills';
import { reloadAfterSend } from './reloadAfterSend';
import { findMatches, shownText } from './searchMatches';

const END_SLACK_PX = 100;
const OLDER_TRIGGER_PX = 80;
export const JUMP_MARK_MS = 1500;
const ignore = () => {};

interface EditTarget {
  messageId: number;
  text: string;
  error: string | null;
}

const isPopOutPage = () => window.location.search.includes('chat=');

export function ChatView() {
  const chat = useAppStore((state) => state.activeChat);
  if (!chat) return null;
  return <OpenChat chat={chat} />;
}

function OpenChat({ chat }: { chat: Chat }) {
  const store = useAppStoreApi();
  const messages = useAppStore((state) => state.messages);
  const texts = useAppStore((state) => state.decryptedMessages);
  const reactions = useAppStore((state) => state.reactions);
  const contacts = useAppStore((state) => state.contacts);
  const typingUsers = useAppStore((state) => state.typingUsers);
  const identity = useAppStore((state) => state.identity);
  const ownKey = identity?.public_key;

  const [members, setMembers] = useState<GroupMember[]>([]);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [hasMore, setHasMore] = useState(false);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [atEnd, setAtEnd] = useState(true);
  const [changes, setChanges] = useState(0);
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const [pickerFor, setPickerFor] = useState<number | null>(null);
  const [edit, setEdit] = useState<EditTarget | null>(null);
  const [replyTarget, setReplyTarget] = useState<ReplyTarget | null>(null);
  const [search, setSearch] = useState({ open: false, query: '' });
  const [currentMatch, setCurrentMatch] = useState(0);
  const [dragDepth, setDragDepth] = useState(0);
  const [forwarded, setForwarded] = useState<Forwarded | null>(null);
  const [galleryOpen, setGalleryOpen] = useState(false);
  const pin = useAppStore((state) => state.pins[chat.id]);
  const pinnable = usePinnable(
    chat.id,
    isStoredChatId(chat.id),
    messages.map((message) => `${message.id}:${message.status}`).join(),
  );
  const pollDialog = usePollDialog(isStoredChatId(chat.id) ? chat.id : null);
  // The contact as it stood when its profile was opened.
  const [profileContact, setProfileContact] = useState<Contact | null>(null);
  const { contactProfile: ContactProfile, callOverlay: CallOverlay } = useShellViews();
  const [outgoingCall, setOutgoingCall] = useState<OutgoingCall | null>(null);

  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const composerInput = useRef<HTMLTextAreaElement>(null);
  const searchInput = useRef<HTMLInputElement>(null);
  const elements = useRef(new Map<number, HTMLDivElement>());
  const stickToEnd = useRef(true);
  const firstPageOf = useRef<number | null>(null);
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const jumped = useRef<HTMLElement | null>(null);

  const isGroup = chat.chat_type === 'group';
  const contact = isGroup ? undefined : contacts.find((candidate) => candidate.public_key === chat.peer_key);
  const title = chatTitle(chat, contact, members);
  const peerTyping = !isGroup && !!chat.peer_key && typingUsers[chat.peer_key] === true;
  const amAdmin = members.some((member) => member.public_key === ownKey && member.is_admin);

  // Opening a chat, and every switch to another one.
  useEffect(() => {
    setMenu(null);
    setPickerFor(null);
    setEdit(null);
    setHasMore(false);
    setLoadingOlder(false);
    stickToEnd.current = true;
    setAtEnd(true);
    setChanges(0);
    firstPageOf.current = isStoredChatId(chat.id) ? chat.id : null;
    const toEnd = setTimeout(() => endRef.current?.scrollIntoView({ behavior: 'auto', block: 'end' }), 50);
    return () => clearTimeout(toEnd);
  }, [chat.id]);

  useEffect(() => {
    if (!isGroup || !chat.group_id) {
      setMembers([]);
      return;
    }
    let current = true;
    store
      .getState()
      .getGroupMembers(chat.group_id)
      .then((loaded) => current && setMembers(loaded))
      .catch(ignore);
    return () => {
      current = false;
    };
  }, [chat.id, chat.group_id, isGroup, store]);

  // Following the end of the list as it grows, or counting what was missed. A
  // new last message counts too: a reload of a full page keeps the count at 50.
  const count = messages.length;
  const lastId = messages.at(-1)?.id;
  const lastIdSeen = useRef<number | undefined>(undefined);
  useEffect(() => {
    const previousLast = lastIdSeen.current;
    lastIdSeen.current = lastId;
    if (count === 0) return;
    // An older page grows the list at its top: nothing new to follow or count.
    if (previousLast !== undefined && previousLast === lastId && firstPageOf.current !== chat.id) return;
    // The first page jumps to the end at once: a smooth scroll would pass the top
    // of the list and ask for an older page nobody scrolled to.
    const firstPage = firstPageOf.current === chat.id;
    if (firstPage) {
      firstPageOf.current = null;
      setHasMore(count >= MESSAGE_PAGE_SIZE);
    } else if (count >= MESSAGE_PAGE_SIZE) {
      // A reload brings back only the newest page: what was paged in is gone again.
      setHasMore(true);
    }
    if (stickToEnd.current) {
      endRef.current?.scrollIntoView({ behavior: firstPage ? 'auto' : 'smooth', block: 'end' });
      setChanges(0);
    } else {
      setChanges((value) => value + 1);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a switch of chat alone brings no message; the page it loads does
  }, [count, lastId]);

  const loadOlder = useCallback(async () => {
    const list = listRef.current;
    const first = messages[0];
    if (!isStoredChatId(chat.id) || !first || loadingOlder) return;
    const heightBefore = list?.scrollHeight ?? 0;
    setLoadingOlder(true);
    stickToEnd.current = false;
    try {
      const fetched = await store.getState().loadMoreMessages(chat.id, first.timestamp);
      if (fetched < MESSAGE_PAGE_SIZE) setHasMore(false);
      requestAnimationFrame(() => {
        if (list) list.scrollTop = list.scrollHeight - heightBefore;
      });
    } catch {
      // The list stays as it was.
    } finally {
      setLoadingOlder(false);
    }
  }, [chat.id, messages, loadingOlder, store]);

  const onScroll = () => {
    const list = listRef.current;
    if (!list) return;
    const nearEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - END_SLACK_PX;
    stickToEnd.current = nearEnd;
    setAtEnd(nearEnd);
    if (nearEnd) setChanges(0);
    if (list.scrollTop < OLDER_TRIGGER_PX && hasMore && !loadingOlder) void loadOlder();
  };

  // A picture takes its height only once it has loaded, after the list followed
  // its end: a list that stood at its end before the picture grew follows again.
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const onContentLoaded = (event: Event) => {
      const grown = event.target instanceof HTMLElement ? event.target.offsetHeight : 0;
      const distanceBefore = list.scrollHeight - list.clientHeight - list.scrollTop - grown;
      if (stickToEnd.current || distanceBefore <= END_SLACK_PX) {
        endRef.current?.scrollIntoView({ behavior: 'smooth', block: 'end' });
      }
    };
    // Load events do not bubble; they pass the list on their way in.
    list.addEventListener('load', onContentLoaded, true);
    return () => list.removeEventListener('load', onContentLoaded, true);
  }, []);

  const scrollToEnd = () => {
    endRef.current?.scrollIntoView({ behavior: 'smooth', block: 'end' });
    stickToEnd.current = true;
    setAtEnd(true);
    setChanges(0);
  };

  const jumpTo = (messageId: number) => {
    const element = elements.current.get(messageId);
    if (!element) return;
    element.scrollIntoView({ behavior: 'smooth', block: 'center' });
    clearTimeout(jumpTimer.current);
    jumped.current?.classList.remove('message-jumped');
    void element.offsetWidth;
    element.classList.add('message-jumped');
    jumped.current = element;
    jumpTimer.current = setTimeout(() => element.classList.remove('message-jumped'), JUMP_MARK_MS);
  };

  // In-chat search.
  const matches = useMemo(() => findMatches(messages, texts, search.query), [messages, texts, search.query]);
  const matchIds = useMemo(() => new Set(matches.map((index) => messages[index].id)), [matches, messages]);
  const currentId = matches.length > 0 ? messages[matches[Math.min(currentMatch, matches.length - 1)]]?.id : undefined;
  useEffect(() => setCurrentMatch(0), [matches]);
  useEffect(() => {
    if (currentId !== undefined) elements.current.get(currentId)?.scrollIntoView({ behavior: 'smooth', block: 'center' });
  }, [currentId, currentMatch]);

  const closeSearch = () => setSearch({ open: false, query: '' });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key === 'f') {
        event.preventDefault();
        setSearch((current) => ({ ...current, open: true }));
        setTimeout(() => searchInput.current?.focus(), 50);
      }
    };
    const onEscape = () => {
      setMenu(null);
      setPickerFor(null);
      setReplyTarget(null);
      setEdit(null);
      closeSearch();
    };
    const onClick = () => {
      setMenu(null);
      setPickerFor(null);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('lumora:escape', onEscape);
    window.addEventListener('click', onClick);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('lumora:escape', onEscape);
      window.removeEventListener('click', onClick);
    };
  }, []);

  // Actions on single messages.
  const toggleReaction = (messageId: number, emoji: string) => {
    const state = store.getState();
    const action = hasOwnReaction(reactions[messageId], ownKey, emoji) ? state.removeReaction : state.addReaction;
    action(messageId, chat.id, emoji).catch(ignore);
    setPickerFor(null);
    setMenu(null);
  };

  const startEdit = (messageId: number, text: string) => {
    setMenu(null);
    setEdit({ messageId, text, error: null });
  };

  // Arrow up in an empty composer edits the newest own text.
  const editLast = () => {
    const last = [...messages].reverse().find((message) => isEditable(message, ownKey));
    if (!last) return false;
    startEdit(last.id, shownText(last, texts));
    return true;
  };

  const submitEdit = async () => {
    if (!edit) return;
    try {
      await store.getState().editMessage(edit.messageId, chat.id, edit.text);
      setEdit((current) => (current?.messageId === edit.messageId ? null : current));
    } catch (error) {
      setEdit((current) =>
        current?.messageId === edit.messageId
          ? { ...current, error: `Не удалось изменить сообщение: ${String(error)}` }
          : current,
      );
    }
  };

  const openMenu = (message: StoredMessage, event: MouseEvent) => {
    setPickerFor(null);
    setMenu({
      messageId: message.id,
      x: event.clientX,
      y: event.clientY,
      isMine: message.sender_key === ownKey,
      deleted: isDeleted(message),
      editable: isEditable(message, ownKey),
      pinnable: pinnable.has(message.id) && !isDeleted(message),
      contentType: message.content_type,
      text: shownText(message, texts),
    });
  };

  const menuActions = (target: MenuTarget) => ({
    react: (emoji: string) => toggleReaction(target.messageId, emoji),
    reply: () => {
      setReplyTarget({ messageId: target.messageId, text: target.text });
      composerInput.current?.focus();
    },
    copy: () => void navigator.clipboard?.writeText(target.text).catch(ignore),
    forward: () => setForwarded({ text: target.text, contentType: target.contentType }),
    pin: () =>
      void store
        .getState()
        .pinMessage(chat.id, target.messageId, { text: target.text, senderKey: byId.get(target.messageId)?.sender_key ?? '' })
        .catch((error) => store.getState().addToast({ type: 'error', title: 'Не удалось закрепить', body: String(error) })),
    edit: () => startEdit(target.messageId, target.text),
    remove: () =>
      setConfirmation({
        text: 'Удалить это сообщение?',
        action: () => void store.getState().deleteMessage(target.messageId, chat.id).catch(ignore),
      }),
  });

  // Header actions.
  const headerActions: HeaderAction[] = [];
  const openProfile = contact && ContactProfile ? () => setProfileContact(contact) : undefined;
  if (openProfile) headerActions.push({ title: 'Профиль', icon: 'person', run: openProfile });
  if (isStoredChatId(chat.id) && !isPopOutPage()) {
    headerActions.push({
      title: 'Открепить чат в отдельное окно',
      icon: 'popOut',
      run: () => void openChatWindow(chat.id).catch((error) => console.error('[popout] open failed', error)),
    });
  }
  headerActions.push({ title: 'Медиагалерея', icon: 'gallery', run: () => setGalleryOpen(true) });
  headerActions.push({
    title: 'Экспорт в .txt',
    icon: 'download',
    run: () => {
      const now = new Date();
      const text = exportChatText({ title, messages, texts, ownKey, ownNickname: identity?.nickname, now });
      downloadText(exportFileName(title, now.getTime()), text);
    },
  });
  if (!isGroup && chat.peer_key && CallOverlay) {
    const peer = chat.peer_key;
    // Offered whatever the peer's presence; without an engine the button says why not.
    const startCall = (callType: OutgoingCall['callType']) => {
      if (!currentMediaEngine()) store.getState().addToast({ type: 'error', title: NO_ENGINE_TEXT });
      else setOutgoingCall({ toPk: peer, toName: title, callType });
    };
    headerActions.push({ title: 'Голосовой звонок', icon: 'phone', run: () => startCall('audio') });
    headerActions.push({ title: 'Видеозвонок', icon: 'video', run: () => startCall('video') });
  }
  if (!isGroup && chat.peer_key) {
    const peer = chat.peer_key;
    headerActions.push({
      title: 'Жужжалка (разбудить контакта)',
      icon: 'bell',
      run: () =>
        void sendNudge(peer)
          .then(shakePage)
          .catch((error) => console.error('[nudge] send failed', error)),
    });
  }
  if (!isGroup) {
    headerActions.push({
      title: 'Удалить чат',
      icon: 'trash',
      danger: true,
      run: () =>
        setConfirmation({
          text: 'Удалить этот чат?',
          action: () => {
            store.getState().deleteChat(chat.id).catch(ignore);
            store.getState().setActiveChat(null);
          },
        }),
    });
  } else if (chat.group_id) {
    const groupId = chat.group_id;
    headerActions.push({
      title: 'Покинуть группу',
      icon: 'leave',
      run: () =>
        setConfirmation({ text: 'Покинуть группу?', action: () => void store.getState().leaveGroup(groupId).catch(ignore) }),
    });
    if (amAdmin) {
      headerActions.push({
        title: 'Удалить группу',
        icon: 'trash',
        danger: true,
        run: () =>
          setConfirmation({
            text: 'Удалить группу для всех участников?',
            action: () => void store.getState().deleteGroup(groupId).catch(ignore),
          }),
      });
    }
  }

  // Files dropped on the view go to a direct chat's peer.
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragDepth(0);
    const peer = chat.chat_type === 'direct' ? chat.peer_key : null;
    if (!peer) return;
    for (const file of Array.from(event.dataTransfer.files)) {
      void sendAttachment(file, peer, (text) => store.getState().addToast({ type: 'error', title: text })).then((sent) => {
        if (sent) return reloadAfterSend(store, peer);
      });
    }
  };

  const byId = useMemo(() => new Map(messages.map((message) => [message.id, message])), [messages]);
  const groups = groupByDay(messages, (message) => message.timestamp, new Date());

  const replyOf = (message: StoredMessage) => {
    if (message.reply_to === null || message.reply_to === undefined) return { quote: null, sender: null };
    const replied = byId.get(message.reply_to);
    const quote = texts[message.reply_to] ?? replied?.plaintext ?? null;
    let sender: string | null = null;
    if (replied) {
      if (replied.sender_key === ownKey) sender = 'Вы';
      else {
        const author = contacts.find((candidate) => candidate.public_key === replied.sender_key);
        sender = author?.local_alias || author?.nickname || null;
      }
    }
    return { quote, sender };
  };

  const register = (id: number) => (element: HTMLDivElement | null) => {
    if (element) elements.current.set(id, element);
    else elements.current.delete(id);
  };

  return (
    <div
      className="chat-view"
      style={{
        position: 'relative',
        display: 'flex',
        flexDirection: 'column',
        height: '100%',
        minHeight: 0,
        background: 'var(--bg-chat)',
      }}
      onDragEnter={(event) => {
        event.preventDefault();
        setDragDepth((depth) => depth + 1);
      }}
      onDragLeave={() => setDragDepth((depth) => Math.max(0, depth - 1))}
      onDragOver={(event) => event.preventDefault()}
      onDrop={onDrop}
    >
      <ChatHeader
        chat={chat}
        title={title}
        contact={contact}
        members={members}
        peerTyping={peerTyping}
        actions={headerActions}
        onAvatarClick={openProfile}
      />
      {pin ? <PinnedBar pin={pin} onUnpin={() => void store.getState().unpinMessage(chat.id)} /> : null}
      {search.open ? (
        <ChatSearchBar
          query={search.query}
          matchCount={matches.length}
          current={Math.min(currentMatch, Math.max(0, matches.length - 1))}
          inputRef={searchInput}
          onQuery={(query) => {
            setSearch({ open: true, query });
            setCurrentMatch(0);
          }}
          onStep={(step) => matches.length > 0 && setCurrentMatch((index) => (index + step + matches.length) % matches.length)}
          onClose={closeSearch}
        />
      ) : null}
      <div style={{ flex: 1, minHeight: 0, position: 'relative', display: 'flex', flexDirection: 'column' }}>
        <div
          ref={listRef}
          className="message-list"
          onScroll={onScroll}
          style={{ flex: 1, overflowY: 'auto', padding: '12px 0 8px', position: 'relative' }}
        >
          {hasMore ? (
            <div style={{ textAlign: 'center', marginBottom: 8 }}>
              <button
                type="button"
                disabled={loadingOlder}
                style={{ opacity: loadingOlder ? 0.5 : 1 }}
                onClick={() => void loadOlder()}
              >
                {loadingOlder ? '⏳ Загрузка…' : '↑ Загрузить ещё'}
              </button>
            </div>
          ) : null}
          {messages.length === 0 ? (
            <div className="chat-placeholder" style={{ textAlign: 'center', color: 'var(--text-muted)', marginTop: 40 }}>
              <div style={{ fontSize: 28 }}>🔒</div>
              Сообщения зашифрованы E2E.
              <br />
              Напишите первое сообщение!
            </div>
          ) : null}
          {groups.map((group) => (
            <div key={group.key} className="day-group">
              <div className="date-separator">
                <span>{group.label}</span>
              </div>
              {group.items.map((message) => {
                if (message.content_type === 'system') {
                  return (
                    <div
                      key={message.id}
                      ref={register(message.id)}
                      className="system-line"
                      style={{
                        textAlign: 'center',
                        fontSize: 12,
                        fontStyle: 'italic',
                        color: 'var(--text-muted)',
                        margin: '4px 0',
                      }}
                    >
                      {message.content}
                    </div>
                  );
                }
                const { quote, sender } = replyOf(message);
                const isMatch = matchIds.has(message.id);
                const editing = edit?.messageId === message.id;
                return (
                  <div key={message.id} ref={register(message.id)}>
                    <MessageBubble
                      message={message}
                      isMine={message.sender_key === ownKey}
                      text={texts[message.id] ?? ''}
                      reactions={reactions[message.id] ?? []}
                      ownKey={ownKey}
                      edit={
                        editing && edit
                          ? {
                              text: edit.text,
                              error: edit.error,
                              onChange: (text) => setEdit({ ...edit, text }),
                              onSubmit: () => void submitEdit(),
                              onCancel: () => setEdit(null),
                            }
                          : null
                      }
                      onContextMenu={(event) => openMenu(message, event)}
                      onToggleReaction={(emoji) => toggleReaction(message.id, emoji)}
                      pickerOpen={pickerFor === message.id}
                      onTogglePicker={() => {
                        setMenu(null);
                        setPickerFor((current) => (current === message.id ? null : message.id));
                      }}
                      replyQuote={quote}
                      replySender={sender}
                      onJumpToReply={message.reply_to ? () => jumpTo(message.reply_to as number) : undefined}
                      searchQuery={isMatch ? search.query : undefined}
                      searchCurrent={currentId === message.id}
                    />
                  </div>
                );
              })}
            </div>
          ))}
          {peerTyping ? (
            <div className="chat-row theirs typing-indicator">
              <div className="chat-bubble theirs" style={{ display: 'flex', gap: 4, padding: '10px 12px' }}>
                {[0, 0.2, 0.4].map((delay) => (
                  <span key={delay} className="typing-dot" style={{ animationDelay: `${delay}s` }} />
                ))}
              </div>
            </div>
          ) : null}
          <div ref={endRef} style={{ height: 1 }} />
        </div>
        {/* Kept above the composer whatever its height (reply bar, emoji panel). */}
        {!atEnd ? (
          <button
            type="button"
            className="jump-to-end"
            onClick={scrollToEnd}
            style={{ position: 'absolute', right: 16, bottom: 8, zIndex: 30 }}
          >
            ↓ {changes > 0 ? `${changes > 99 ? '99+' : changes} новых` : 'Вниз'}
          </button>
        ) : null}
      </div>
      <Composer
        store={store}
        chat={chat}
        members={members}
        replyTarget={replyTarget}
        onClearReply={() => setReplyTarget(null)}
        onEditLast={editLast}
        inputRef={composerInput}
        onCreatePoll={chat.chat_type === 'direct' && isStoredChatId(chat.id) ? pollDialog.open : undefined}
      />
      {dragDepth > 0 ? (
        <div
          className="drop-overlay"
          style={{
            position: 'absolute',
            inset: 0,
            pointerEvents: 'none',
            background: 'rgba(0,200,80,0.12)',
            border: '2px dashed var(--accent)',
            borderRadius: 8,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            zIndex: 40,
          }}
        >
          📎 Перетащите файл для отправки
        </div>
      ) : null}
      {menu ? <MessageContextMenu target={menu} actions={menuActions(menu)} onClose={() => setMenu(null)} /> : null}
      {forwarded ? <ForwardDialog forwarded={forwarded} onClose={() => setForwarded(null)} /> : null}
      {galleryOpen ? <MediaGallery messages={messages} texts={texts} onClose={() => setGalleryOpen(false)} /> : null}
      {pollDialog.state.open ? (
        <PollDialog state={pollDialog.state} onChange={pollDialog.change} onCreate={() => void pollDialog.create()} />
      ) : null}
      {confirmation ? <ConfirmDialog confirmation={confirmation} onClose={() => setConfirmation(null)} /> : null}
      {outgoingCall && CallOverlay ? <CallOverlay outgoing={outgoingCall} onClose={() => setOutgoingCall(null)} /> : null}
      {profileContact && ContactProfile ? (
        <ContactProfile contact={profileContact} onClose={() => setProfileContact(null)} />
      ) : null}
    </div>
  );
}
