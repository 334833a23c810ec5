// The call window: an incoming or outgoing call with one contact, voice or video.
import { useEffect, useRef, type CSSProperties } from 'react';
import type { CallOverlayProps } from '../viewSlots/shellViews';
import { formatCallTime } from './callTime';
import { useCallSession, type CallPhase } from './useCallSession';

const GREEN = '#38a169';
const RED = '#e53e3e';
const GREY = 'rgba(128,128,128,0.35)';

function statusLine(phase: CallPhase, video: boolean, elapsed: number): string {
  if (phase === 'outgoing') return 'Исходящий звонок…';
  if (phase === 'incoming') return video ? '📹 Видеозвонок' : '📞 Голосовой звонок';
  if (phase === 'active') return formatCallTime(elapsed);
  return 'Звонок завершён';
}

// Plays a stream in a media element; srcObject cannot be set as an attribute.
function useStream<E extends HTMLMediaElement>(stream: MediaStream | null) {
  const element = useRef<E>(null);
  useEffect(() => {
    if (element.current) element.current.srcObject = stream;
  }, [stream]);
  return element;
}

function RoundButton(props: { symbol: string; title: string; colour: string; onClick(): void }) {
  const style: CSSProperties = {
    width: 52,
    height: 52,
    borderRadius: '50%',
    border: 'none',
    background: props.colour,
    color: '#fff',
    fontSize: 22,
    cursor: 'pointer',
  };
  return (
    <button type="button" title={props.title} aria-label={props.title} style={style} onClick={props.onClick}>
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
    incoming: call ? { offer: call.offer, verified: call.verified } : undefined,
    onEnd: onClose,
  });
  const remoteVideo = useStream<HTMLVideoElement>(video ? session.remoteStream : null);
  const localVideo = useStream<HTMLVideoElement>(session.localStream);
  const remoteAudio = useStream<HTMLAudioElement>(video ? null : session.remoteStream);

  return (
    <div
      className="call-overlay"
      data-phase={session.phase}
      style={{
        position: 'fixed',
        inset: 0,
        background: 'rgba(0,0,0,0.7)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        zIndex: 8000,
      }}
    >
      <div
        role="dialog"
        aria-label={`Звонок: ${peerName}`}
        style={{
          width: 340,
          borderRadius: 16,
          background: 'var(--bg-secondary)',
          boxShadow: '0 20px 60px rgba(0,0,0,0.6)',
          overflow: 'hidden',
        }}
      >
        {video ? (
          <div className="call-video" style={{ position: 'relative', height: 220, background: '#000' }}>
            <video
              ref={remoteVideo}
              className="call-remote-video"
              autoPlay
              playsInline
              style={{ width: '100%', height: '100%', objectFit: 'cover' }}
            />
            <video
              ref={localVideo}
              className="call-local-video"
              autoPlay
              playsInline
              muted
              style={{
                position: 'absolute',
                right: 8,
                bottom: 8,
                width: 80,
                height: 60,
                borderRadius: 6,
                border: '2px solid var(--accent)',
                objectFit: 'cover',
              }}
            />
          </div>
        ) : (
          <audio ref={remoteAudio} className="call-remote-audio" autoPlay hidden />
        )}
        <div
          style={{
            padding: '24px 16px 16px',
            display: 'flex',
            flexDirection: 'column',
            alignItems: 'center',
            gap: 8,
            textAlign: 'center',
          }}
        >
          <div
            style={{
              width: 64,
              height: 64,
              borderRadius: '50%',
              background: 'var(--accent)',
              color: '#fff',
              fontSize: 28,
              fontWeight: 'bold',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            {peerName.charAt(0).toUpperCase()}
          </div>
          <div style={{ fontSize: 18 }}>{peerName}</div>
          <div className="call-status" style={{ fontSize: 14, color: 'var(--text-secondary)' }}>
            {statusLine(session.phase, video, session.elapsed)}
          </div>
          {session.note ? (
            <div className="call-note" style={{ fontSize: 12, color: 'var(--text-secondary)' }}>
              {session.note}
            </div>
          ) : null}
          {session.error ? (
            <div className="call-error" role="alert" style={{ fontSize: 12, color: 'var(--busy)', textAlign: 'center' }}>
              {session.error}
            </div>
          ) : null}
        </div>
        <div style={{ display: 'flex', justifyContent: 'center', gap: 16, padding: '0 16px 24px' }}>
          {session.phase === 'incoming' ? (
            <>
              <RoundButton symbol="📞" title="Принять" colour={GREEN} onClick={session.accept} />
              <RoundButton symbol="📵" title="Отклонить" colour={RED} onClick={session.decline} />
            </>
          ) : (
            <>
              <RoundButton
                symbol={session.muted ? '🔇' : '🎤'}
                title={session.muted ? 'Включить микрофон' : 'Выключить микрофон'}
                colour={session.muted ? 'var(--accent)' : GREY}
                onClick={session.toggleMicrophone}
              />
              {video ? (
                <RoundButton
                  symbol={session.cameraOff ? '📷' : '📹'}
                  title={session.cameraOff ? 'Включить камеру' : 'Выключить камеру'}
                  colour={session.cameraOff ? 'var(--accent)' : GREY}
                  onClick={session.toggleCamera}
                />
              ) : null}
              <RoundButton symbol="📵" title="Завершить" colour={RED} onClick={session.hangUp} />
            </>
          )}
        </div>
      </div>
    </div>
  );
}
