import { useEffect, useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import type { FileRecord, Reaction, StoredMessage } from '../native/records';
import { PollBubble } from '../polls/PollBubble';
import { parsePollRecord, type PollRecord } from '../polls/pollRecord';
import { isDeleted } from '../store/displayText';
import { useShellViews } from '../viewSlots/ViewsContext';
import { DeliveryMark } from './deliveryMark';
import { COMPOSER_EMOJI, QUICK_REACTIONS } from './emoji';
import { saveBase64OnClick } from '../kit/download';
import { Icon } from '../kit/icons';
import { downloadName, fileDataUrl, parseFileRecord, safeMimeType } from '../kit/fileRecord';
import { reactionPills } from './reactionPills';
import { UNSEALED_EXPLAINED, UNSEALED_MARK } from './unsealedMark';
import { renderRichText } from '../kit/richText';
import { plainText } from '../markup/plainText';
import { splitHighlight } from './searchMatches';
import { firstWebAddress, isStoreStickerAddress } from './stickerAddress';
import { ZoomableImage } from '../kit/ZoomableImage';
import { clockTime } from '../kit/dateFormats';
import './chat.css';

export interface EditState {
  text: string;
  error: string | null;
  onChange(text: string): void;
  onSubmit(): void;
  onCancel(): void;
}

export interface MessageBubbleProps {
  message: StoredMessage;
  isMine: boolean;
  text: string;
  reactions: readonly Reaction[];
  ownKey: string | undefined;
  edit: EditState | null;
  onContextMenu(event: MouseEvent): void;
  onToggleReaction(emoji: string): void;
  pickerOpen: boolean;
  onTogglePicker(): void;
  replyQuote: string | null;
  replySender: string | null;
  onJumpToReply?: () => void;
  searchQuery?: string;
  searchCurrent?: boolean;
}

type Kind =
  | { kind: 'edit' }
  | { kind: 'voice'; url: string; mimeType: string }
  | { kind: 'image'; url: string; record: FileRecord }
  | { kind: 'file'; url: string | null; record: FileRecord }
  | { kind: 'sticker' }
  | { kind: 'poll'; poll: PollRecord }
  | { kind: 'text' };

const FILE_TYPES = new Set(['file', 'image', 'audio']);
// Messages whose text is no prose to preview.
const NO_PREVIEW_TYPES = new Set(['file', 'image', 'audio', 'sticker', 'poll']);

export function contentKind(message: StoredMessage, text: string, editing: boolean): Kind {
  if (editing) return { kind: 'edit' };
  const deleted = isDeleted(message);
  if (FILE_TYPES.has(message.content_type) && !deleted) {
    const record = parseFileRecord(text);
    if (record) {
      const mimeType = safeMimeType(record.mime_type);
      const url = fileDataUrl(record);
      if (mimeType.startsWith('audio/') && url) return { kind: 'voice', url, mimeType };
      if (mimeType.startsWith('image/') && url) return { kind: 'image', url, record };
      if (record.file_name) return { kind: 'file', url, record };
    }
  }
  if (message.content_type === 'sticker' && !deleted) return { kind: 'sticker' };
  if (message.content_type === 'poll' && !deleted) {
    const poll = parsePollRecord(text || message.plaintext || '');
    if (poll) return { kind: 'poll', poll };
  }
  return { kind: 'text' };
}

function Highlighted({ text, query }: { text: string; query: string }) {
  return (
    <>
      {splitHighlight(text, query).map((piece, index) =>
        piece.match ? (
          <mark key={index} className="search-mark">
            {piece.text}
          </mark>
        ) : (
          <span key={index}>{piece.text}</span>
        ),
      )}
    </>
  );
}

function EditBox({ edit }: { edit: EditState }) {
  const box = useRef<HTMLDivElement>(null);
  // The box is taller than the text it replaces: the whole bubble, buttons
  // included, comes into view.
  useEffect(() => {
    (box.current?.closest('.chat-bubble') ?? box.current)?.scrollIntoView({ block: 'nearest' });
  }, []);
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      edit.onSubmit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      edit.onCancel();
    }
  };
  return (
    <div ref={box} className="edit-box" onClick={(event) => event.stopPropagation()}>
      <textarea
        autoFocus
        value={edit.text}
        onChange={(event) => edit.onChange(event.target.value)}
        onKeyDown={onKeyDown}
        className="bubble-editor"
      />
      {edit.error ? (
        <div role="alert" className="bubble-editor-error">
          {edit.error}
        </div>
      ) : null}
      <div className="bubble-editor-buttons">
        <button type="button" title="Сохранить" onClick={edit.onSubmit} aria-label="Сохранить">
          <span aria-hidden="true">✓</span>
        </button>
        <button type="button" title="Отмена" onClick={edit.onCancel} aria-label="Отмена">
          <span aria-hidden="true">✕</span>
        </button>
      </div>
    </div>
  );
}

function ReactionPicker({ isMine, onPick }: { isMine: boolean; onPick(emoji: string): void }) {
  const button = (emoji: string) => (
    <button key={emoji} type="button" className="chat-icon-button" onClick={() => onPick(emoji)}>
      {emoji}
    </button>
  );
  return (
    <div className={isMine ? 'reaction-picker mine' : 'reaction-picker theirs'} onClick={(event) => event.stopPropagation()}>
      <div>{QUICK_REACTIONS.map(button)}</div>
      <div className="terminal-divider" />
      <div>{COMPOSER_EMOJI.map(button)}</div>
    </div>
  );
}

function UnsealedMark() {
  return (
    <div className="unsealed-mark" title={UNSEALED_EXPLAINED}>
      {UNSEALED_MARK}
    </div>
  );
}

export function MessageBubble(props: MessageBubbleProps) {
  const { message, isMine, text, edit } = props;
  const { linkPreviewCard: LinkPreviewCard } = useShellViews();
  const deleted = isDeleted(message);
  const kind = contentKind(message, text, edit !== null);
  const time = clockTime(new Date(message.timestamp * 1000));
  const mark = isMine ? <DeliveryMark status={message.status} /> : null;
  const pictureMeta = (
    <div className="bubble-footer">
      {time}
      {mark}
    </div>
  );
  const cornerMeta = (
    <span className="bubble-meta">
      {kind.kind === 'text' && message.edited_at && !deleted ? <span>изм.</span> : null}
      <span>{time}</span>
      {mark}
    </span>
  );

  let content: ReactNode;
  switch (kind.kind) {
    case 'edit':
      content = <EditBox edit={edit as EditState} />;
      break;
    case 'voice':
      content = (
        <>
          <audio controls src={kind.url} className="voice-player" />
          {cornerMeta}
        </>
      );
      break;
    case 'image':
      content = (
        <>
          <ZoomableImage src={kind.url} alt={kind.record.file_name} zoomShadow="0 8px 40px rgba(0,0,0,0.8)" />
          {pictureMeta}
        </>
      );
      break;
    case 'file':
      content = (
        <>
          <a
            href={kind.url ?? '#'}
            download={downloadName(kind.record.file_name)}
            onClick={(event) => {
              if (kind.url) {
                saveBase64OnClick(downloadName(kind.record.file_name), kind.record.mime_type, kind.record.data)(event);
                return;
              }
              event.stopPropagation();
              event.preventDefault();
            }}
            className="file-link"
          >
            <Icon name="paperclip" size={24} />
            {kind.record.file_name}
          </a>
          {cornerMeta}
        </>
      );
      break;
    case 'sticker':
      content = (
        <>
          {isMine || isStoreStickerAddress(text) ? (
            <img src={text} alt="sticker" width={120} height={120} className="sticker-picture" />
          ) : (
            <div className="sticker-placeholder">🖼 {text}</div>
          )}
          {pictureMeta}
        </>
      );
      break;
    case 'poll':
      content = (
        <>
          <PollBubble poll={kind.poll} />
          {pictureMeta}
        </>
      );
      break;
    case 'text': {
      let body: ReactNode;
      if (!text) body = <span className="deleted-text">расшифровка...</span>;
      else if (props.searchQuery && !deleted) body = <Highlighted text={text} query={props.searchQuery} />;
      else body = renderRichText(text, { loadRemotePictures: isMine });
      const address = !deleted && !NO_PREVIEW_TYPES.has(message.content_type) ? firstWebAddress(text) : null;
      content = (
        <>
          <div className={deleted ? 'bubble-text deleted-text' : 'bubble-text'}>{body}</div>
          {address && LinkPreviewCard ? <LinkPreviewCard url={address} isMine={isMine} /> : null}
          {cornerMeta}
        </>
      );
      break;
    }
  }

  const compact = kind.kind === 'image' || kind.kind === 'sticker';
  const classes = [
    'chat-bubble',
    isMine ? 'mine' : 'theirs',
    compact ? 'compact' : '',
    kind.kind === 'voice' ? 'voice' : '',
    deleted ? 'deleted' : '',
    props.searchCurrent ? 'search-current' : '',
  ].filter(Boolean);
  const pills = reactionPills(props.reactions, props.ownKey);

  return (
    <div className={`chat-row ${isMine ? 'mine' : 'theirs'}`} data-message-id={message.id}>
      <div className="chat-row-box">
        <div
          className={classes.join(' ')}
          onContextMenu={(event) => {
            event.preventDefault();
            props.onContextMenu(event);
          }}
        >
          {props.replyQuote && !deleted ? (
            <div
              className={message.reply_to ? 'reply-quote jumps' : 'reply-quote'}
              onClick={(event) => {
                if (!message.reply_to || !props.onJumpToReply) return;
                event.stopPropagation();
                props.onJumpToReply();
              }}
            >
              {props.replySender ? (
                <div className="reply-quote-sender">
                  <bdi>{props.replySender}</bdi>
                </div>
              ) : null}
              {/* The quote is read as a preview is: its markup's markers are not shown. */}
              <div className="reply-quote-text">{[...plainText(props.replyQuote)].slice(0, 80).join('')}</div>
            </div>
          ) : null}
          {content}
          {message.sealed === false ? <UnsealedMark /> : null}
          <button
            type="button"
            className="reaction-button"
            title="Реакция"
            onClick={(event) => {
              event.stopPropagation();
              props.onTogglePicker();
            }}
          >
            <Icon name="smiley" size={16} />
          </button>
        </div>
        {pills.length > 0 ? (
          <div className="reaction-row">
            {pills.map((pill) => (
              <button
                key={pill.emoji}
                type="button"
                className={`reaction-pill${pill.mine ? ' mine' : ''}`}
                onClick={(event) => {
                  event.stopPropagation();
                  props.onToggleReaction(pill.emoji);
                }}
              >
                {pill.emoji} {pill.count}
              </button>
            ))}
          </div>
        ) : null}
      </div>
      {props.pickerOpen ? <ReactionPicker isMine={isMine} onPick={props.onToggleReaction} /> : null}
    </div>
  );
}
