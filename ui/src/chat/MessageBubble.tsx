import { useEffect, useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import type { FileRecord, Reaction, StoredMessage } from '../native/records';
import { PollBubble } from '../polls/PollBubble';
import { parsePollRecord, type PollRecord } from '../polls/pollRecord';
import { isDeleted } from '../store/displayText';
import { useShellViews } from '../viewSlots/ViewsContext';
import { DeliveryMark } from './deliveryMark';
import { COMPOSER_EMOJI, QUICK_REACTIONS } from './emoji';
import { Icon } from './icons';
import { downloadName, fileDataUrl, parseFileRecord, safeMimeType } from './fileRecord';
import { reactionPills } from './reactionPills';
import { UNSEALED_EXPLAINED, UNSEALED_MARK } from './unsealedMark';
import { renderRichText } from './richText';
import { splitHighlight } from './searchMatches';
import { firstWebAddress, isStoreStickerAddress } from './stickerAddress';
import { ZoomableImage } from './ZoomableImage';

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

const formatTime = (timestampSeconds: number) =>
  new Date(timestampSeconds * 1000).toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit' });

function Highlighted({ text, query }: { text: string; query: string }) {
  return (
    <>
      {splitHighlight(text, query).map((piece, index) =>
        piece.match ? (
          <mark key={index} style={{ background: 'var(--accent)', color: '#000', borderRadius: 2 }}>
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
        style={{
          minWidth: 200,
          width: '100%',
          fontSize: 13,
          boxSizing: 'border-box',
          background: 'var(--input-bg)',
          color: 'var(--text-primary)',
          border: '1px solid var(--input-border)',
        }}
      />
      {edit.error ? (
        <div role="alert" style={{ color: 'var(--busy)', fontSize: 12 }}>
          {edit.error}
        </div>
      ) : null}
      <div style={{ display: 'flex', gap: 6, justifyContent: 'flex-end' }}>
        <button type="button" title="Сохранить" onClick={edit.onSubmit}>
          ✓
        </button>
        <button type="button" title="Отмена" onClick={edit.onCancel}>
          ✕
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
    <div
      className="reaction-picker"
      onClick={(event) => event.stopPropagation()}
      style={{
        position: 'fixed',
        top: '50%',
        transform: 'translateY(-50%)',
        [isMine ? 'right' : 'left']: 16,
        maxWidth: 240,
        maxHeight: '60vh',
        overflowY: 'auto',
        zIndex: 50,
        background: 'var(--bg-secondary)',
        border: '1px solid var(--border)',
        boxShadow: 'var(--shadow-md)',
        padding: 6,
      }}
    >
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
  const time = formatTime(message.timestamp);
  const mark = isMine ? <DeliveryMark status={message.status} /> : null;
  const pictureMeta = (
    <div style={{ textAlign: 'right', fontSize: 11, display: 'flex', gap: 3, justifyContent: 'flex-end', alignItems: 'center' }}>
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
          <audio controls src={kind.url} style={{ width: '100%', height: 36 }} />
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
              event.stopPropagation();
              if (!kind.url) event.preventDefault();
            }}
            style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 13, color: 'inherit' }}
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
            <img src={text} alt="sticker" width={120} height={120} style={{ objectFit: 'contain', display: 'block' }} />
          ) : (
            <div className="sticker-placeholder" style={{ fontSize: 12, color: 'var(--text-muted)', overflowWrap: 'anywhere' }}>
              🖼 {text}
            </div>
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
      if (!text) body = <span style={{ color: 'var(--text-muted)', fontStyle: 'italic' }}>расшифровка...</span>;
      else if (props.searchQuery && !deleted) body = <Highlighted text={text} query={props.searchQuery} />;
      else body = renderRichText(text, { loadRemotePictures: isMine });
      const address = !deleted && !NO_PREVIEW_TYPES.has(message.content_type) ? firstWebAddress(text) : null;
      content = (
        <>
          <div
            className="bubble-text"
            style={{
              fontSize: 14,
              lineHeight: 1.45,
              whiteSpace: 'pre-wrap',
              ...(deleted ? { fontStyle: 'italic', color: 'var(--text-muted)' } : {}),
            }}
          >
            {body}
          </div>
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
              className="reply-quote"
              onClick={(event) => {
                if (!message.reply_to || !props.onJumpToReply) return;
                event.stopPropagation();
                props.onJumpToReply();
              }}
              style={{
                borderLeft: '2px solid var(--accent)',
                paddingLeft: 8,
                marginBottom: 6,
                opacity: 0.7,
                fontSize: 11,
                maxHeight: 44,
                overflow: 'hidden',
                cursor: message.reply_to ? 'pointer' : undefined,
              }}
            >
              {props.replySender ? (
                <div style={{ fontSize: 10, fontWeight: 'bold', color: 'var(--accent)' }}>{props.replySender}</div>
              ) : null}
              <div style={{ display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>
                {props.replyQuote.slice(0, 80)}
              </div>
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
          <div className="reaction-row" style={{ display: 'flex', gap: 4, flexWrap: 'wrap', marginTop: 2 }}>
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
