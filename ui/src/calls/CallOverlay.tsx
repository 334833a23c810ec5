// The call window: an incoming or outgoing call with one contact, voice or video.
import { useEffect, useRef } from 'react';
import type { CallOutcome, CallOverlayProps } from '../viewSlots/shellViews';
import { isolateName } from '../kit/bidi';
import { useModal } from '../kit/Modal';
import { StreamVideo } from '../media/StreamVideo';
import { formatCallTime } from './callTime';
import { useCallSession, type CallPhase } from './useCallSession';
import './calls.css';

const END_TEXTS: Record<CallOutcome, string> = {
  done: 'Звонок завершён',
  declined: 'Звонок отклонён',
  unanswered: 'Нет ответа',
  missed: 'Пропущенный звонок',
};

function statusLine(phase: CallPhase, video: boolean, elapsed: number, outcome: CallOutcome): string {
  if (phase === 'outgoing') return 'Исходящий звонок…';
  if (phase === 'incoming') return video ? '📹 Видеозвонок' : '📞 Голосовой звонок';
  if (phase === 'active') return formatCallTime(elapsed);
  return END_TEXTS[outcome];
}

const ignoreEscape = () => {};

// Plays a stream in an audio element; srcObject cannot be set as an attribute.
function useStream<E extends HTMLMediaElement>(stream: MediaStream | null) {
  const element = useRef<E>(null);
  useEffect(() => {
    if (element.current) element.current.srcObject = stream;
  }, [stream]);
  return element;
}

// Green answers, red ends, a muted microphone or camera is in the accent colour.
type RoundTone = 'answer' | 'end' | 'idle' | 'on';

function RoundButton(props: { symbol: string; title: string; tone: RoundTone; onClick(): void }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.title}
      className={`call-round-button ${props.tone}`}
      onClick={props.onClick}
    >
      {props.symbol}
    </button>
  );
}

export function CallOverlay({ call, outgoing, onClose }: CallOverlayProps) {
  const peerKey = call?.fromPk ?? outgoing?.toPk ?? '';
  const peerName = call?.fromName || outgoing?.toName || 'Контакт';
  const video = (call?.callType ?? outgoing?.callType) === 'video';
  const session = useCallSession({
    peerKey,
    video,
    incoming: call ? { offer: call.offer, verdict: call.verdict } : undefined,
    onEnd: onClose,
  });
  const remoteAudio = useStream<HTMLAudioElement>(video ? null : session.remoteStream);
  // The focus is inside while the call is shown and goes back where it was
  // after; Esc ends nothing: a call is answered, declined or ended by its buttons.
  const dialog = useModal({ onClose: ignoreEscape, label: `Звонок: ${isolateName(peerName)}`, backdropCloses: false });

  return (
    <div className="call-overlay" data-phase={session.phase} data-peer={peerKey}>
      <div {...dialog.card} className="call-card">
        {video ? (
          <div className="call-video">
            <StreamVideo stream={session.remoteStream} className="call-remote-video" muted={false} />
            <StreamVideo stream={session.localStream} className="call-local-video" muted />
          </div>
        ) : (
          <audio ref={remoteAudio} className="call-remote-audio" autoPlay hidden />
        )}
        <div className="call-info">
          <div className="call-avatar">{peerName.charAt(0).toUpperCase()}</div>
          <div className="call-peer-name">
            <bdi>{peerName}</bdi>
          </div>
          <div className="call-status">{statusLine(session.phase, video, session.elapsed, session.outcome)}</div>
          {session.warning ? (
            <div className="call-warning" role="alert">
              {session.warning}
            </div>
          ) : null}
          {session.error ? (
            <div className="call-error" role="alert">
              {session.error}
            </div>
          ) : null}
        </div>
        <div className="call-buttons">
          {session.phase === 'incoming' ? (
            <>
              <RoundButton symbol="📞" title="Принять" tone="answer" onClick={session.accept} />
              <RoundButton symbol="📵" title="Отклонить" tone="end" onClick={session.decline} />
            </>
          ) : (
            <>
              <RoundButton
                symbol={session.muted ? '🔇' : '🎤'}
                title={session.muted ? 'Включить микрофон' : 'Выключить микрофон'}
                tone={session.muted ? 'on' : 'idle'}
                onClick={session.toggleMicrophone}
              />
              {video ? (
                <RoundButton
                  symbol={session.cameraOff ? '📷' : '📹'}
                  title={session.cameraOff ? 'Включить камеру' : 'Выключить камеру'}
                  tone={session.cameraOff ? 'on' : 'idle'}
                  onClick={session.toggleCamera}
                />
              ) : null}
              <RoundButton symbol="📵" title="Завершить" tone="end" onClick={session.hangUp} />
            </>
          )}
        </div>
      </div>
    </div>
  );
}
