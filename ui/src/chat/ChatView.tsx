// The open chat: header, search bar, the message list grouped by day with
// paging, and the composer, with the dialogs the chat opens over them.
import { useEffect, useRef, useState } from 'react';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import type { Chat, Contact, GroupMember } from '../native/records';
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
import { useWindowEvent } from '../kit/useWindowEvent';
import './chat.css';
import { ChatHeader } from './ChatHeader';
import { chatTitle } from './chatIdentity';
import { ChatSearchBar } from './ChatSearchBar';
import { Composer, type ReplyTarget } from './Composer';
import { chatHeaderActions } from './headerActions';
import { MessageContextMenu } from './MessageContextMenu';
import { MessageList } from './MessageList';
import { useChatSearch } from './useChatSearch';
import { useFileDrop } from './useFileDrop';
import { useMessageActions, type MenuHandlers } from './useMessageActions';
import { useMessageElements } from './useMessageElements';
import { useMessageList } from './useMessageList';

const ignore = () => {};

export function ChatView() {
  const chat = useAppStore((state) => state.activeChat);
  if (!chat) return null;
  return <OpenChat chat={chat} />;
}

// A group's members, loaded again for every chat opened.
function useGroupMembers(chat: Chat): GroupMember[] {
  const store = useAppStoreApi();
  const [members, setMembers] = useState<GroupMember[]>([]);
  const isGroup = chat.chat_type === 'group';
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
  return members;
}

function OpenChat({ chat }: { chat: Chat }) {
  const store = useAppStoreApi();
  const messages = useAppStore((state) => state.messages);
  const texts = useAppStore((state) => state.decryptedMessages);
  const reactions = useAppStore((state) => state.reactions);
  const contacts = useAppStore((state) => state.contacts);
  const blockedContacts = useAppStore((state) => state.blockedContacts);
  const typingUsers = useAppStore((state) => state.typingUsers);
  const identity = useAppStore((state) => state.identity);
  const pin = useAppStore((state) => state.pins[chat.id]);
  const ownKey = identity?.public_key;

  const paging = useMessageList(chat.id, messages);
  const members = useGroupMembers(chat);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [replyTarget, setReplyTarget] = useState<ReplyTarget | null>(null);
  const [forwarded, setForwarded] = useState<Forwarded | null>(null);
  const [galleryOpen, setGalleryOpen] = useState(false);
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
  const elements = useMessageElements();
  const search = useChatSearch(messages, texts, elements.show);
  const actions = useMessageActions({ chatId: chat.id, messages, texts, reactions, ownKey, pinnable });
  const drop = useFileDrop(chat);
  const composerInput = useRef<HTMLTextAreaElement>(null);
  useWindowEvent('lumora:escape', () => setReplyTarget(null));

  const isGroup = chat.chat_type === 'group';
  // A blocked contact keeps its name and profile here: the profile is where it is unblocked.
  const isPeer = (candidate: Contact) => candidate.public_key === chat.peer_key;
  const contact = isGroup ? undefined : (contacts.find(isPeer) ?? blockedContacts.find(isPeer));
  const title = chatTitle(chat, contact, members);
  const peerTyping = !isGroup && !!chat.peer_key && typingUsers[chat.peer_key] === true;
  const openProfile = contact && ContactProfile ? () => setProfileContact(contact) : undefined;
  const headerActions = chatHeaderActions({
    store,
    chat,
    title,
    messages,
    texts,
    ownKey,
    ownNickname: identity?.nickname,
    amAdmin: members.some((member) => member.public_key === ownKey && member.is_admin),
    openProfile,
    startCall: CallOverlay ? setOutgoingCall : undefined,
    openGallery: () => setGalleryOpen(true),
    confirm: setConfirmation,
  });
  const menuHandlers: MenuHandlers = {
    reply: ({ messageId, text }) => {
      setReplyTarget({ messageId, text });
      composerInput.current?.focus();
    },
    forward: ({ text, contentType }) => setForwarded({ text, contentType }),
    pin: ({ messageId, text }) =>
      void store
        .getState()
        .pinMessage(chat.id, messageId, {
          text,
          senderKey: messages.find((message) => message.id === messageId)?.sender_key ?? '',
        })
        .catch((error) => store.getState().addToast({ type: 'error', title: 'Не удалось закрепить', body: String(error) })),
    remove: ({ messageId }) =>
      setConfirmation({
        // Deletion never reaches the peer (README, "What it does not do yet").
        text: 'Удалить это сообщение? Оно удалится только у вас',
        action: () => void store.getState().deleteMessage(messageId, chat.id).catch(ignore),
      }),
  };

  return (
    <div
      className="chat-view"

      {...drop.targetProps}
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
      {pin ? <PinnedBar pin={pin} texts={texts} onUnpin={() => void store.getState().unpinMessage(chat.id)} /> : null}
      {search.open ? (
        <ChatSearchBar
          query={search.query}
          matchCount={search.matchCount}
          current={search.current}
          inputRef={search.inputRef}
          onQuery={search.setQuery}
          onStep={search.step}
          onClose={search.close}
        />
      ) : null}
      <MessageList
        messages={messages}
        texts={texts}
        reactions={reactions}
        contacts={contacts}
        ownKey={ownKey}
        peerTyping={peerTyping}
        paging={paging}
        register={elements.register}
        jumpTo={elements.jumpTo}
        search={search}
        actions={actions}
      />
      <Composer
        chat={chat}
        members={members}
        replyTarget={replyTarget}
        onClearReply={() => setReplyTarget(null)}
        peerBlocked={contact?.is_blocked === true}
        onEditLast={actions.editLast}
        inputRef={composerInput}
        onCreatePoll={chat.chat_type === 'direct' && isStoredChatId(chat.id) ? pollDialog.open : undefined}
      />
      {drop.dragging ? <div className="drop-overlay">📎 Перетащите файл для отправки</div> : null}
      {actions.menu ? (
        <MessageContextMenu
          target={actions.menu}
          actions={actions.menuActions(actions.menu, menuHandlers)}
          onClose={actions.closeMenu}
        />
      ) : null}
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
