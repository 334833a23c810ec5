// "📹 Видеоконференция": the in-page window of a running channel meeting. The
// mesh of peer links lives in MeetingMesh; this view captures the user's media,
// feeds the mesh the meeting's signals and participant list, and draws the
// tiles, the controls, the chat and the notes.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent } from 'react';
import type { Unlisten } from '../bridge/ipc';
import { currentMediaEngine, NO_ENGINE_TEXT } from '../media/currentEngine';
import { MEETING_ICE_SERVERS } from '../media/iceServers';
import { setTracksEnabled, stopStream } from '../media/mediaEngine';
import { getMeetingNotes, saveMeetingNotes, sendMeetingBroadcast, sendMeetingSignal } from '../native/commands';
import { serverCreateOrgTask } from '../native/orgCommands';
import { listenNative, type NativeEventMap } from '../native/events';
import type { OrgMeeting } from '../native/orgRecords';
import { useModal } from '../kit/Modal';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { MeetingMesh, type MeetingSignal } from './meetingMesh';
import type { SignalInbox } from './signalInbox';
import { participantName } from './meetingNames';
import { MeetingChat, MeetingNotes, type MeetingChatMessage } from './MeetingSidePanel';
import { MeetingTaskDialog, type NewMeetingTask } from './MeetingTaskDialog';
import { MeetingTiles } from './MeetingTiles';
import './meetings.css';

export interface MeetingWindowProps {
  orgId: string;
  meeting: OrgMeeting;
  // The meeting's peer-connection signals, from the moment it was opened.
  signals: SignalInbox<MeetingSignal>;
  onLeave(): void;
}

const REACTIONS = ['👍', '❤️', '😂', '🎉', '👏', '🔥'] as const;
const REACTION_LIFE_MS = 2500;
const ignore = () => {};
// One empty list for a record without participants, so that the mesh hears of a change only when there is one.
const NO_PARTICIPANTS: NonNullable<OrgMeeting['participants']> = [];

interface Reaction {
  id: number;
  emoji: string;
  from: string;
}

type Panel = 'chat' | 'notes' | null;

// A round control; its tone shows what is on: a red one is on, the hand is
// yellow when raised, and leaving is red always.
type ControlTone = 'idle' | 'on' | 'hand' | 'leave';

// `name` is what a screen reader says where the title alone would not tell two
// controls apart; `pressed` marks a switch whose title stays the same.
function ControlButton(props: {
  symbol: string;
  title: string;
  name?: string;
  pressed?: boolean;
  autoFocus?: boolean;
  tone: ControlTone;
  onClick(): void;
  dot?: boolean;
  disabled?: boolean;
}) {
  const className = props.tone === 'idle' ? 'meeting-control' : `meeting-control ${props.tone}`;
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.name ?? props.title}
      aria-pressed={props.pressed}
      autoFocus={props.autoFocus}
      className={className}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.symbol}
      {props.dot ? <span className="meeting-chat-dot" /> : null}
    </button>
  );
}

const toneOf = (on: boolean, tone: ControlTone = 'on'): ControlTone => (on ? tone : 'idle');

export function MeetingWindow({ orgId, meeting, signals, onLeave }: MeetingWindowProps) {
  const myKey = useAppStore((state) => state.identity?.public_key ?? '');
  const store = useAppStoreApi();
  const [micOff, setMicOff] = useState(false);
  const [cameraOff, setCameraOff] = useState(false);
  const [sharing, setSharing] = useState(false);
  // Why this session cannot share its screen, when it cannot.
  const [screenBlocked, setScreenBlocked] = useState<string | null>(null);
  const [handRaised, setHandRaised] = useState(false);
  const [raisedHands, setRaisedHands] = useState<ReadonlySet<string>>(new Set());
  const [reactions, setReactions] = useState<Reaction[]>([]);
  const [panel, setPanel] = useState<Panel>(null);
  const [chat, setChat] = useState<MeetingChatMessage[]>([]);
  const [chatInput, setChatInput] = useState('');
  const [scrollRequest, setScrollRequest] = useState(0);
  const [notes, setNotes] = useState('');
  const [taskOpen, setTaskOpen] = useState(false);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [ownStream, setOwnStream] = useState<MediaStream | null>(null);
  const [streams, setStreams] = useState<ReadonlyMap<string, MediaStream>>(new Map());
  const engine = useState(() => currentMediaEngine())[0];

  const mesh = useRef<MeetingMesh | null>(null);
  const local = useRef<MediaStream | null>(null);
  const screen = useRef<MediaStream | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const nextId = useRef(1);
  const notesTouched = useRef(false);

  const participants = meeting.participants ?? NO_PARTICIPANTS;
  const members = useAppStore((state) => state.orgMembers);
  const roster = useMemo(() => ({ participants, members }), [participants, members]);
  const meetingId = meeting.id;
  const rosterRef = useRef(roster);
  rosterRef.current = roster;

  const later = useCallback((action: () => void, ms: number) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      action();
    }, ms);
    timers.current.add(timer);
  }, []);

  const showReaction = useCallback(
    (emoji: string, from: string) => {
      const id = nextId.current++;
      setReactions((shown) => [...shown, { id, emoji, from }]);
      later(() => setReactions((shown) => shown.filter((reaction) => reaction.id !== id)), REACTION_LIFE_MS);
    },
    [later],
  );

  const teardown = useCallback(() => {
    mesh.current?.close();
    stopStream(local.current);
    stopStream(screen.current);
    local.current = null;
    screen.current = null;
  }, []);

  // Opening: take the signals first, so that nothing sent while the camera is
  // asked for is lost, then capture, then offer.
  useEffect(() => {
    let closed = false;
    const unlisteners: Unlisten[] = [];
    const current = engine
      ? new MeetingMesh({
          engine,
          iceServers: MEETING_ICE_SERVERS,
          myKey,
          meetingId,
          send: (type, toPk, data) => sendMeetingSignal(orgId, meetingId, type, toPk, data),
          onStreams: setStreams,
        })
      : null;
    mesh.current = current;
    current?.setParticipants((meeting.participants ?? []).map((participant) => participant.user_pk));

    const onBroadcast = ({ type, payload }: NativeEventMap['org-meeting']) => {
      if (payload?.meeting_id !== meetingId || !payload.from_pk || payload.from_pk === myKey) return;
      const from = payload.from_pk;
      if (type === 'org_meeting_hand') {
        setRaisedHands((hands) => {
          const next = new Set(hands);
          if (payload.raised) next.add(from);
          else next.delete(from);
          return next;
        });
      } else if (type === 'org_meeting_reaction' && REACTIONS.some((emoji) => emoji === payload.emoji)) {
        showReaction(payload.emoji as string, from);
      } else if (type === 'org_meeting_chat' && typeof payload.text === 'string') {
        // Named by the key the service vouches for, not by the name the sender wrote.
        const message = {
          id: nextId.current++,
          from_pk: from,
          from_name: participantName(rosterRef.current, from),
          text: payload.text,
          time: Date.now(),
        };
        setChat((messages) => [...messages, message]);
        setScrollRequest((request) => request + 1);
      }
    };
    unlisteners.push(signals.take((signal) => current?.receive(signal)));

    void (async () => {
      const unlisten = await listenNative('org-meeting', onBroadcast);
      if (closed) unlisten();
      else unlisteners.push(unlisten);
      if (closed || !engine) return;
      let stream: MediaStream | null = null;
      try {
        stream = await engine.captureUserMedia({ audio: true, video: true });
      } catch {
        stream = await engine.captureUserMedia({ audio: true, video: false }).catch(() => null);
      }
      if (closed) {
        stopStream(stream);
        return;
      }
      local.current = stream;
      setOwnStream(stream);
      current?.start(stream);
    })();

    void engine
      ?.screenSharingUnavailable?.()
      .then((reason) => {
        if (!closed) setScreenBlocked(reason);
      })
      .catch(ignore);

    void getMeetingNotes(meetingId)
      .then((stored) => {
        if (!closed && !notesTouched.current) setNotes(stored ?? '');
      })
      .catch(ignore);

    const pending = timers.current;
    return () => {
      closed = true;
      for (const unlisten of unlisteners) unlisten();
      for (const timer of pending) clearTimeout(timer);
      teardown();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the window belongs to one meeting for its life; MeetingHost keys it by id
  }, []);

  // Participant changes reach the mesh, which offers to newcomers.
  useEffect(() => {
    mesh.current?.setParticipants(participants.map((participant) => participant.user_pk));
  }, [participants]);

  const toggleMicrophone = () => {
    setTracksEnabled(local.current, 'audio', micOff);
    setMicOff(!micOff);
  };
  const toggleCamera = () => {
    setTracksEnabled(local.current, 'video', cameraOff);
    setCameraOff(!cameraOff);
  };

  const stopSharing = useCallback(() => {
    stopStream(screen.current);
    screen.current = null;
    const camera = local.current?.getVideoTracks()[0];
    if (camera) void mesh.current?.replaceVideoTrack(camera);
    setOwnStream(local.current);
    setSharing(false);
  }, []);

  const toggleSharing = async () => {
    if (sharing) return stopSharing();
    if (!engine) return;
    let stream: MediaStream;
    try {
      stream = await engine.captureScreen();
    } catch {
      return;
    }
    const track = stream.getVideoTracks()[0];
    if (!track) return stopStream(stream);
    screen.current = stream;
    track.addEventListener('ended', () => {
      if (screen.current === stream) stopSharing();
    });
    await mesh.current?.replaceVideoTrack(track);
    setOwnStream(stream);
    setSharing(true);
  };

  const toggleHand = () => {
    const raised = !handRaised;
    setHandRaised(raised);
    setRaisedHands((hands) => {
      const next = new Set(hands);
      if (raised) next.add(myKey);
      else next.delete(myKey);
      return next;
    });
    void sendMeetingBroadcast(orgId, meetingId, 'org_meeting_hand', { raised }).catch(ignore);
  };

  const react = (emoji: string) => {
    showReaction(emoji, myKey);
    void sendMeetingBroadcast(orgId, meetingId, 'org_meeting_reaction', { emoji }).catch(ignore);
  };

  const sendChat = () => {
    const text = chatInput.trim();
    if (!text) return;
    setChatInput('');
    const fromName = participants.find((participant) => participant.user_pk === myKey)?.nickname || myKey.slice(0, 8);
    setChat((messages) => [...messages, { id: nextId.current++, from_pk: myKey, from_name: fromName, text, time: Date.now() }]);
    setScrollRequest((request) => request + 1);
    void sendMeetingBroadcast(orgId, meetingId, 'org_meeting_chat', { text, from_pk: myKey, from_name: fromName }).catch(ignore);
  };

  const changeNotes = (text: string) => {
    notesTouched.current = true;
    setNotes(text);
    void saveMeetingNotes(meetingId, text).catch(ignore);
  };

  // Through the store, which clears the in-meeting state (and, on an end, the
  // meeting) that the channel header shows. A failed call keeps the window open.
  const leaveThrough = async (action: 'leaveMeeting' | 'endMeeting') => {
    try {
      await store.getState()[action](orgId, meetingId);
    } catch (error) {
      const title = action === 'leaveMeeting' ? 'Не удалось покинуть встречу' : 'Не удалось завершить встречу';
      store.getState().addToast({ type: 'error', title, body: String(error) });
      return;
    }
    teardown();
    onLeave();
  };
  const leave = () => leaveThrough('leaveMeeting');
  const endForAll = () => leaveThrough('endMeeting');

  const createTask = (task: NewMeetingTask) => serverCreateOrgTask({ orgId, channelId: meeting.channel_id }, { ...task });

  const startDrag = (event: ReactMouseEvent) => {
    if ((event.target as HTMLElement).closest('button')) return;
    const start = { x: event.clientX - offset.x, y: event.clientY - offset.y };
    const move = (moved: MouseEvent) => setOffset({ x: moved.clientX - start.x, y: moved.clientY - start.y });
    const stop = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', stop);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', stop);
  };

  // Keys stay inside the window while it is open; Esc closes a side panel and
  // never leaves the meeting, which takes its own button.
  const dialog = useModal({ onClose: () => setPanel(null), label: 'Видеоконференция', backdropCloses: false });
  const togglePanel = (wanted: Exclude<Panel, null>) => setPanel((open) => (open === wanted ? null : wanted));
  const reactionName = (key: string) => (key === myKey ? 'Вы' : participantName(roster, key, 6));

  return (
    <div className="meeting-backdrop">
      <div
        {...dialog.card}
        className="meeting-window"
        style={{ '--meeting-offset-x': `${offset.x}px`, '--meeting-offset-y': `${offset.y}px` } as CSSProperties}
      >
        <div className="meeting-header" onMouseDown={startDrag}>
          <span className="meeting-title">📹 Видеоконференция</span>
          <span className="meeting-count">{participants.length} участник(а)</span>
          <button type="button" title="Закрыть" className="meeting-close" onClick={() => void leave()}>
            ✕
          </button>
        </div>
        <p className="meeting-privacy">
          🔓 Без сквозного шифрования: сигналы встречи идут через сервер без подписи, звук и видео — по DTLS-SRTP
        </p>
        <div className="meeting-body">
          <div className="meeting-stage">
            {engine ? null : (
              <div role="alert" className="meeting-no-engine">
                {NO_ENGINE_TEXT}
              </div>
            )}
            <MeetingTiles
              myKey={myKey}
              roster={roster}
              ownStream={ownStream}
              sharing={sharing}
              handRaised={handRaised}
              raisedHands={raisedHands}
              streams={streams}
            />
          </div>
          {panel === 'chat' ? (
            <MeetingChat
              myKey={myKey}
              messages={chat}
              input={chatInput}
              scrollRequest={scrollRequest}
              onInput={setChatInput}
              onSend={sendChat}
              onClose={() => setPanel(null)}
            />
          ) : null}
          {panel === 'notes' ? <MeetingNotes notes={notes} onChange={changeNotes} onClose={() => setPanel(null)} /> : null}
          <div className="meeting-reactions">
            {reactions.map((reaction) => (
              <div key={reaction.id} className="meeting-reaction">
                <div className="meeting-reaction-emoji">{reaction.emoji}</div>
                <div className="meeting-reaction-name">{reactionName(reaction.from)}</div>
              </div>
            ))}
          </div>
        </div>
        <div className="meeting-reaction-bar">
          {REACTIONS.map((emoji) => (
            <button key={emoji} type="button" title={emoji} className="meeting-reaction-button" onClick={() => react(emoji)}>
              {emoji}
            </button>
          ))}
        </div>
        <div className="meeting-controls">
          <ControlButton
            symbol={micOff ? '🔇' : '🎤'}
            title={micOff ? 'Включить микрофон' : 'Выключить'}
            name={micOff ? 'Включить микрофон' : 'Выключить микрофон'}
            autoFocus
            tone={toneOf(micOff)}
            onClick={toggleMicrophone}
          />
          <ControlButton
            symbol={cameraOff ? '📷' : '📹'}
            title={cameraOff ? 'Включить камеру' : 'Выключить'}
            name={cameraOff ? 'Включить камеру' : 'Выключить камеру'}
            tone={toneOf(cameraOff)}
            onClick={toggleCamera}
          />
          <ControlButton
            symbol="🖥️"
            title={screenBlocked ?? (sharing ? 'Остановить экран' : 'Показать экран')}
            tone={toneOf(sharing)}
            disabled={screenBlocked !== null}
            onClick={() => void toggleSharing()}
          />
          <ControlButton
            symbol="✋"
            title={handRaised ? 'Опустить руку' : 'Поднять руку'}
            tone={toneOf(handRaised, 'hand')}
            onClick={toggleHand}
          />
          <ControlButton
            symbol="💬"
            title="Чат встречи"
            pressed={panel === 'chat'}
            tone={toneOf(panel === 'chat')}
            dot={chat.length > 0 && panel !== 'chat'}
            onClick={() => togglePanel('chat')}
          />
          <ControlButton
            symbol="📝"
            title="Заметки встречи"
            pressed={panel === 'notes'}
            tone={toneOf(panel === 'notes')}
            onClick={() => togglePanel('notes')}
          />
          <ControlButton symbol="✅" title="Создать задачу из встречи" tone="idle" onClick={() => setTaskOpen(true)} />
          <span className="meeting-controls-gap" />
          {meeting.created_by === myKey ? (
            <ControlButton symbol="⏹️" title="Завершить для всех" tone="leave" onClick={() => void endForAll()} />
          ) : null}
          <ControlButton symbol="📵" title="Покинуть" tone="leave" onClick={() => void leave()} />
        </div>
        {taskOpen ? <MeetingTaskDialog onCreate={createTask} onClose={() => setTaskOpen(false)} /> : null}
      </div>
    </div>
  );
}
