import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { OrgChannel } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { pollContent } from './messageForms';
import { isValidPoll, OrgPollDialog } from './OrgPollDialog';
import { roleLabel } from './roles';
import {
  applyFormat,
  applyMention,
  matchingCommands,
  mentionAt,
  runSlashCommand,
  slashQuery,
  typedPoll,
  type FormatStyle,
  type TextEdit,
} from './slashCommands';
import { TypingSignal } from './typingSignal';

const MENTIONS_SHOWN = 6;
const INPUT_MAX_HEIGHT = 160;

const FORMAT_BUTTONS: ReadonlyArray<{ style: FormatStyle; label: string; title: string }> = [
  { style: 'bold', label: 'B', title: 'Жирный' },
  { style: 'italic', label: 'I', title: 'Курсив' },
  { style: 'code', label: '`', title: 'Инлайн-код' },
  { style: 'pre', label: '</>', title: 'Блок кода' },
  { style: 'quote', label: '›', title: 'Цитата' },
];

export interface OrgComposerProps {
  orgId: string;
  channel: OrgChannel;
  onShowTasks(): void;
  // "/meet": starts a meeting in the channel (a failure is ignored); absent
  // while there is no meeting window.
  onStartMeeting?: () => Promise<void>;
}

// The channel's composer: formatting buttons, slash commands, member mentions,
// the typing signal and the poll dialog. Its text outlives a change of channel.
export function OrgComposer({ orgId, channel, onShowTasks, onStartMeeting }: OrgComposerProps) {
  const replyTo = useAppStore((state) => state.replyTo);
  const members = useAppStore((state) => state.orgMembers);
  const sendOrgMessage = useAppStore((state) => state.sendOrgMessage);
  const setReplyTo = useAppStore((state) => state.setReplyTo);
  const sendOrgTyping = useAppStore((state) => state.sendOrgTyping);
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const [commandQuery, setCommandQuery] = useState<string | null>(null);
  const [mention, setMention] = useState<{ query: string; start: number } | null>(null);
  const [poll, setPoll] = useState<{ question: string; options: string[] } | null>(null);
  const [pollSubmitting, setPollSubmitting] = useState(false);
  const input = useRef<HTMLTextAreaElement>(null);
  const pendingSelection = useRef<[number, number] | null>(null);
  const target = useRef({ orgId, channelId: channel.id });
  target.current = { orgId, channelId: channel.id };
  // The end of typing goes to the channel its start went to.
  const typedIn = useRef(target.current);
  const [typing] = useState(
    () =>
      new TypingSignal((isTyping) => {
        if (isTyping) typedIn.current = target.current;
        void sendOrgTyping(typedIn.current.orgId, typedIn.current.channelId, isTyping);
      }),
  );
  // Leaving the channel (or the view) ends the signal there.
  useEffect(() => () => typing.stop(), [typing, channel.id]);

  useEffect(() => {
    if (replyTo) input.current?.focus();
  }, [replyTo]);

  // The selection a command or a button asked for, once the new text is drawn.
  useLayoutEffect(() => {
    const field = input.current;
    if (field) {
      field.style.height = 'auto';
      field.style.height = `${Math.min(field.scrollHeight, INPUT_MAX_HEIGHT)}px`;
    }
    const selection = pendingSelection.current;
    if (!field || !selection) return;
    pendingSelection.current = null;
    field.focus();
    field.setSelectionRange(selection[0], selection[1]);
  }, [text]);

  const commands = commandQuery === null ? [] : matchingCommands(commandQuery);
  const mentions =
    mention === null
      ? []
      : members
          .filter((member) => member.nickname.toLowerCase().startsWith(mention.query.toLowerCase()))
          .slice(0, MENTIONS_SHOWN);

  const changeText = (next: string, caret: number) => {
    setText(next);
    typing.changed(next);
    const query = slashQuery(next, caret);
    setCommandQuery(query);
    setMention(query === null ? mentionAt(next, caret) : null);
  };

  const applyEdit = (edit: TextEdit) => {
    pendingSelection.current = edit.selection;
    setText(edit.text);
    typing.changed(edit.text);
  };

  const runCommand = (id: string) => {
    setCommandQuery(null);
    const result = runSlashCommand(id, text);
    applyEdit(result.edit);
    if (result.action === 'tasks') onShowTasks();
    else if (result.action === 'meet') onStartMeeting?.().catch(() => {});
    else if (result.action === 'poll' && result.poll) setPoll(result.poll);
  };

  const chooseMention = (nickname: string) => {
    if (!mention) return;
    const caret = input.current?.selectionStart ?? text.length;
    setMention(null);
    applyEdit(applyMention(text, mention.start, caret, nickname));
  };

  const format = (style: FormatStyle) => {
    const field = input.current;
    applyEdit(applyFormat(style, text, field?.selectionStart ?? text.length, field?.selectionEnd ?? text.length));
  };

  const send = async () => {
    const content = text.trim();
    if (!content || sending) return;
    // A typed-out "/poll" line posts the poll the dialog would; one the dialog
    // would refuse opens it, prefilled.
    const typed = typedPoll(content);
    if (typed && !isValidPoll(typed.question, typed.options)) {
      setCommandQuery(null);
      applyEdit({ text: '', selection: [0, 0] });
      setPoll(typed);
      return;
    }
    setSending(true);
    setText('');
    setCommandQuery(null);
    setMention(null);
    typing.stop();
    try {
      if (typed) await sendOrgMessage(orgId, channel.id, pollContent(typed.question, typed.options));
      else await sendOrgMessage(orgId, channel.id, content, replyTo?.id);
    } catch {
      setText(content);
    } finally {
      setSending(false);
    }
  };

  const submitPoll = async () => {
    if (!poll) return;
    const content = pollContent(poll.question, poll.options);
    setPoll(null);
    setPollSubmitting(true);
    try {
      await sendOrgMessage(orgId, channel.id, content);
    } catch {
      // The poll is not sent; the composer is as it was.
    } finally {
      setPollSubmitting(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (commands.length > 0 && (event.key === 'Escape' || event.key === 'Enter')) {
      event.preventDefault();
      if (event.key === 'Escape') setCommandQuery(null);
      else runCommand(commands[0].id);
      return;
    }
    if (mentions.length > 0 && event.key === 'Escape') {
      setMention(null);
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
      return;
    }
    if (event.key === 'Escape') setReplyTo(null);
  };

  const canSend = text.trim() !== '' && !sending;
  return (
    <>
      {replyTo ? (
        <div className="org-reply-bar">
          <span className="org-reply-mark">↩</span>
          <span className="org-reply-author">{replyTo.sender?.nickname || replyTo.sender_pk.slice(0, 8)}</span>
          <span className="org-reply-text">{replyTo.content.slice(0, 80)}</span>
          <button type="button" title="Отменить ответ" onClick={() => setReplyTo(null)} aria-label="Отменить ответ">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
      ) : null}
      <div className="org-format-bar">
        {FORMAT_BUTTONS.map((button) => (
          <button
            key={button.style}
            type="button"
            title={button.title}
            className={button.style === 'code' ? 'mono' : undefined}
            onMouseDown={(event) => {
              event.preventDefault();
              format(button.style);
            }}
          >
            {button.label}
          </button>
        ))}
      </div>
      <div className="org-input-area">
        {commands.length > 0 ? (
          <div className="org-float-list" role="listbox" aria-label="Команды">
            {commands.map((command) => (
              <div
                key={command.id}
                role="option"
                aria-selected={false}
                className="org-float-entry"
                onMouseDown={(event) => {
                  event.preventDefault();
                  runCommand(command.id);
                }}
              >
                <span className="org-command-icon">{command.icon}</span>
                <span className="org-command-name">
                  /{command.id} — {command.label}
                </span>
                <span className="org-command-description">{command.description}</span>
              </div>
            ))}
          </div>
        ) : mentions.length > 0 ? (
          <div className="org-float-list" role="listbox" aria-label="Участники">
            {mentions.map((member) => (
              <div
                key={member.user_pk}
                role="option"
                aria-selected={false}
                className="org-float-entry"
                onMouseDown={(event) => {
                  event.preventDefault();
                  chooseMention(member.nickname);
                }}
              >
                <span>@{member.nickname}</span>
                <span className="org-command-description">{roleLabel(member.role)}</span>
              </div>
            ))}
          </div>
        ) : null}
        <textarea
          ref={input}
          rows={1}
          className="org-input"
          placeholder={`Сообщение в #${channel.name}`}
          aria-label={`Сообщение в #${channel.name}`}
          value={text}
          onChange={(event) => changeText(event.target.value, event.target.selectionStart)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          className="org-send"
          title="Отправить"
          disabled={!canSend}
          onClick={() => void send()}
          aria-label="Отправить"
        >
          <span aria-hidden="true">↑</span>
        </button>
      </div>
      {poll ? (
        <OrgPollDialog
          question={poll.question}
          options={poll.options}
          submitting={pollSubmitting}
          onQuestionChange={(question) => setPoll({ ...poll, question })}
          onOptionsChange={(options) => setPoll({ ...poll, options })}
          onSubmit={() => void submitPoll()}
          onClose={() => setPoll(null)}
        />
      ) : null}
    </>
  );
}
