// The composer of the open chat: the text with its draft, mentions in a group,
// emoji, stickers, files, voice notes and the poll button, and sending.
import { useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent, type RefObject } from 'react';
import { sendSticker } from '../native/commands';
import type { Chat, GroupMember, ServerSticker } from '../native/records';
import { playSentSound } from '../notify/sounds';
import { playIfEnabled } from '../notify/soundsEnabled';
import { Icon } from '../kit/icons';
import { useWindowEvent } from '../kit/useWindowEvent';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { useShellViews } from '../viewSlots/ViewsContext';
import { sendAttachment } from './attachments';
import { composerKeyAction } from './composerKeys';
import { EmojiPanel, MENTION_LIST_ID, MentionList, mentionOptionId, ReplyBar, VoiceFailure } from './ComposerPanels';
import { applyMention, mentionCandidates, type MentionCandidate } from './mentions';
import { refreshAfterSend } from '../store/afterSend';
import { useDraft } from './useDraft';
import { useTypingSignal } from './useTypingSignal';
import { useVoiceRecorder } from './useVoiceRecorder';
import './chat.css';

// As the input's max-height in chat.css.
const MAX_INPUT_HEIGHT = 120;
const COUNTER_FROM = 800;
export const BLOCKED_PEER_TEXT =
  'Сообщение не отправлено: контакт заблокирован. Разблокируйте его в профиле (👤), чтобы написать.';

export interface ReplyTarget {
  messageId: number;
  text: string;
}

export interface ComposerProps {
  chat: Chat;
  members: readonly GroupMember[];
  replyTarget: ReplyTarget | null;
  onClearReply(): void;
  // The peer of a direct chat is blocked: nothing is sent, and the field says why.
  peerBlocked?: boolean;
  // Puts the newest own message into edit mode; false when there is none.
  onEditLast(): boolean;
  inputRef: RefObject<HTMLTextAreaElement | null>;
  // Opens the poll dialog; no button without it.
  onCreatePoll?: () => void;
}

const two = (value: number) => String(value).padStart(2, '0');

function fitHeight(area: HTMLTextAreaElement | null) {
  if (!area) return;
  area.style.height = 'auto';
  area.style.height = `${Math.min(area.scrollHeight, MAX_INPUT_HEIGHT)}px`;
}

export function Composer({
  chat,
  members,
  replyTarget,
  onClearReply,
  peerBlocked = false,
  onEditLast,
  inputRef,
  onCreatePoll,
}: ComposerProps) {
  const store = useAppStoreApi();
  const identity = useAppStore((state) => state.identity);
  const draft = useDraft(chat);
  const text = draft.text;
  const [sending, setSending] = useState(false);
  const [emojiOpen, setEmojiOpen] = useState(false);
  const [stickersOpen, setStickersOpen] = useState(false);
  const { stickerPicker: StickerPicker } = useShellViews();
  // Why the last send did not go; cleared by typing and by a switch of chat.
  const [refusal, setRefusal] = useState<string | null>(null);
  const [candidates, setCandidates] = useState<MentionCandidate[]>([]);
  const [chosenMention, setChosenMention] = useState(0);
  const typing = useTypingSignal();
  const fileInput = useRef<HTMLInputElement>(null);
  // The page's own toast: the web view's alert would carry its own title in English.
  const alertUser = (text: string) => store.getState().addToast({ type: 'error', title: text });
  const voice = useVoiceRecorder({ alert: alertUser, onSent: (peer) => void refreshAfterSend(store.getState, peer) });
  const isGroup = chat.chat_type === 'group';
  const peerKey = isGroup ? null : chat.peer_key;

  // What a switch of chat leaves open closes.
  useEffect(() => {
    setSending(false);
    setEmojiOpen(false);
    setStickersOpen(false);
    setCandidates([]);
    setRefusal(null);
    inputRef.current?.focus();
  }, [chat.id, inputRef]);

  useEffect(() => fitHeight(inputRef.current), [text, inputRef]);

  const closePanels = () => {
    setEmojiOpen(false);
    setStickersOpen(false);
  };
  useWindowEvent('click', closePanels);
  useWindowEvent('lumora:escape', closePanels);

  const onChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const value = event.target.value;
    setRefusal(null);
    draft.change(value);
    if (!value.trim()) draft.forget();
    if (isGroup) {
      setCandidates(mentionCandidates(value, members, identity?.public_key));
      setChosenMention(0);
    }
    if (chat.peer_key) typing.signal(chat.peer_key);
  };

  const send = async () => {
    const trimmed = text.trim();
    if (!trimmed || sending) return;
    if (peerBlocked && !isGroup) {
      setRefusal(BLOCKED_PEER_TEXT);
      return;
    }
    setSending(true);
    if (chat.peer_key) typing.stop(chat.peer_key);
    try {
      if (isGroup) {
        if (!chat.group_id) return;
        await store.getState().sendGroupMessage(chat.group_id, trimmed);
      } else {
        if (!chat.peer_key) return;
        await store.getState().sendMessage(chat.peer_key, trimmed, { replyTo: replyTarget?.messageId ?? null });
      }
      onClearReply();
      void playIfEnabled(playSentSound);
      draft.change('');
      draft.forget();
    } catch (error) {
      // The text and the reply target stay for another try.
      setRefusal(`Сообщение не отправлено: ${String(error)}`);
    } finally {
      setSending(false);
      inputRef.current?.focus();
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (candidates.length > 0 && mentionKeys(event)) return;
    const action = composerKeyAction(event, text.trim() !== '');
    if (action === 'send') {
      event.preventDefault();
      void send();
    } else if (action === 'edit-last') {
      if (onEditLast()) event.preventDefault();
    }
  };

  // The open mention list takes the arrows, Enter, Tab and Esc from the field.
  const mentionKeys = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step !== undefined) setChosenMention((at) => (at + step + candidates.length) % candidates.length);
    else if (event.key === 'Enter' || event.key === 'Tab')
      pickMention(candidates[Math.min(chosenMention, candidates.length - 1)]);
    else if (event.key === 'Escape') setCandidates([]);
    else return false;
    event.preventDefault();
    return true;
  };

  const pickMention = (candidate: MentionCandidate) => {
    draft.change(applyMention(text, candidate.name));
    setCandidates([]);
    inputRef.current?.focus();
  };

  const insertCodeBlock = () => {
    const area = inputRef.current;
    if (!area) {
      draft.change(`${text}\`\`\`\n\n\`\`\``);
      return;
    }
    const { selectionStart: start, selectionEnd: end } = area;
    const selected = text.slice(start, end);
    const block = selected ? `\`\`\`\n${selected}\n\`\`\`` : '```\n\n```';
    draft.change(text.slice(0, start) + block + text.slice(end));
    const caret = selected ? start + block.length : start + 4;
    requestAnimationFrame(() => {
      area.focus();
      area.setSelectionRange(caret, caret);
    });
  };

  const onFileChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file || !peerKey) return;
    if (await sendAttachment(file, peerKey, alertUser)) await refreshAfterSend(store.getState, peerKey);
  };

  // A failed sticker is dropped quietly: the picker closes either way.
  const chooseSticker = async (sticker: ServerSticker) => {
    setStickersOpen(false);
    if (!peerKey) return;
    try {
      await sendSticker(peerKey, sticker.id, sticker.file_url);
    } catch {
      return;
    }
    await refreshAfterSend(store.getState, peerKey).catch(() => {});
  };

  const blank = !text.trim();
  const counterShown = text.length > COUNTER_FROM;

  return (
    <div className="composer">
      {emojiOpen ? (
        <EmojiPanel
          onPick={(emoji) => {
            draft.change(text + emoji);
            setEmojiOpen(false);
            inputRef.current?.focus();
          }}
        />
      ) : null}
      {refusal ? (
        <div className="compose-refusal" role="alert">
          {refusal}
        </div>
      ) : null}
      {replyTarget ? <ReplyBar text={replyTarget.text} onCancel={onClearReply} /> : null}
      {voice.pending ? <VoiceFailure error={voice.pending.error} onRetry={voice.retry} onDiscard={voice.discard} /> : null}
      <div className="compose-bar">
        <button type="button" className="chat-icon-button" title="Прикрепить файл" onClick={() => fileInput.current?.click()}>
          <Icon name="paperclip" />
        </button>
        <input ref={fileInput} type="file" hidden onChange={(event) => void onFileChosen(event)} data-testid="attach-input" />
        {/* No disappearing-message timer is offered: the service keeps no expiry and a sent
            copy cannot be taken back from the peer, so the button promised what nothing does. */}
        <button
          type="button"
          className="chat-icon-button"
          title="Emoji"
          onClick={(event) => {
            event.stopPropagation();
            setEmojiOpen((open) => !open);
          }}
        >
          <Icon name="smiley" />
        </button>
        <button
          type="button"
          className="chat-icon-button code-block-button"
          title="Вставить блок кода"
          aria-label="Вставить блок кода"

          onClick={insertCodeBlock}
        >
          <span aria-hidden="true">{'</>'}</span>
        </button>
        {StickerPicker && peerKey ? (
          <div className="sticker-anchor">
            {stickersOpen ? (
              <StickerPicker onChoose={(sticker) => void chooseSticker(sticker)} onClose={() => setStickersOpen(false)} />
            ) : null}
            <button
              type="button"
              className="chat-icon-button"
              title="Стикеры"
              onClick={(event) => {
                event.stopPropagation();
                setEmojiOpen(false);
                setStickersOpen((open) => !open);
              }}
              aria-label="Стикеры"
            >
              <span aria-hidden="true">🎨</span>
            </button>
          </div>
        ) : null}
        {onCreatePoll ? (
          <button
            type="button"
            className="chat-icon-button"
            title="Создать опрос"
            onClick={onCreatePoll}
            aria-label="Создать опрос"
          >
            <span aria-hidden="true">📊</span>
          </button>
        ) : null}
        <div className={counterShown ? 'compose-field with-counter' : 'compose-field'}>
          <textarea
            ref={inputRef}
            rows={1}
            value={text}
            placeholder="Сообщение"
            aria-label="Сообщение"
            aria-controls={candidates.length > 0 ? MENTION_LIST_ID : undefined}
            aria-activedescendant={candidates.length > 0 ? mentionOptionId(chosenMention) : undefined}
            onChange={onChange}
            onKeyDown={onKeyDown}
            className="compose-input"
          />
          {counterShown ? (
            <span className={text.length > 950 ? 'char-counter near-limit' : 'char-counter'}>{text.length}/1000</span>
          ) : null}
        </div>
        {/* A running recording can always be stopped, whatever was typed or opened since. */}
        {voice.recording || (blank && peerKey) ? (
          <button
            type="button"
            className={`chat-icon-button${voice.recording ? ' recording' : ''}`}
            title={voice.recording ? `Остановить (${voice.seconds}с)` : 'Голосовое сообщение'}
            aria-label={voice.recording ? `Остановить запись (${voice.seconds}с)` : 'Голосовое сообщение'}
            onClick={() => voice.toggle(peerKey)}
          >
            {voice.recording ? `● ${two(Math.floor(voice.seconds / 60))}:${two(voice.seconds % 60)}` : <Icon name="microphone" />}
          </button>
        ) : null}
        <button
          type="button"
          title="Отправить"
          aria-label="Отправить"
          disabled={blank || sending}
          onClick={() => void send()}
          className={blank ? 'send-button blank' : 'send-button'}
        >
          <svg viewBox="0 0 24 24" width={18} height={18} aria-hidden>
            <path d="M2 21 L23 12 L2 3 L2 10 L17 12 L2 14 Z" fill="currentColor" />
          </svg>
        </button>
      </div>
      {candidates.length > 0 ? <MentionList candidates={candidates} chosen={chosenMention} onPick={pickMention} /> : null}
    </div>
  );
}
