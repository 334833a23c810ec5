// The video grid of the meeting window: the user's own tile, one per incoming
// stream, and one with the initial for every listed participant without one.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import type { MeetingParticipant } from '../native/orgRecords';
import { gridColumns, participantInitial, participantName } from './meetingNames';

export interface MeetingTilesProps {
  myKey: string;
  participants: readonly MeetingParticipant[];
  ownStream: MediaStream | null;
  sharing: boolean;
  handRaised: boolean;
  raisedHands: ReadonlySet<string>;
  streams: ReadonlyMap<string, MediaStream>;
}

const tileStyle: CSSProperties = {
  position: 'relative',
  aspectRatio: '16 / 9',
  background: '#0d0f14',
  borderRadius: 10,
  overflow: 'hidden',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

function Video({ stream, muted }: { stream: MediaStream; muted: boolean }) {
  const element = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (element.current) element.current.srcObject = stream;
  }, [stream]);
  return <video ref={element} autoPlay playsInline muted={muted} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />;
}

function Tile({ name, peerKey, children }: { name: string; peerKey: string; children: ReactNode }) {
  return (
    <div className="meeting-tile" data-key={peerKey} style={tileStyle}>
      {children}
      <span
        className="meeting-tile-name"
        style={{
          position: 'absolute',
          left: 8,
          bottom: 8,
          padding: '2px 6px',
          borderRadius: 4,
          background: 'rgba(0,0,0,0.55)',
          color: '#fff',
          fontSize: 12,
        }}
      >
        {name}
      </span>
    </div>
  );
}

export function MeetingTiles({ myKey, participants, ownStream, sharing, handRaised, raisedHands, streams }: MeetingTilesProps) {
  const hand = (key: string) => (raisedHands.has(key) ? ' ✋' : '');
  const others = participants.filter((participant) => participant.user_pk !== myKey && !streams.has(participant.user_pk));
  const ownVideo = ownStream?.getVideoTracks().length ? ownStream : null;
  return (
    <div
      className="meeting-grid"
      style={{
        display: 'grid',
        gridTemplateColumns: `repeat(${gridColumns(streams.size)}, 1fr)`,
        gap: 8,
        padding: 16,
        minHeight: 360,
        maxHeight: '60vh',
        overflow: 'auto',
      }}
    >
      <Tile peerKey={myKey} name={`Вы${sharing ? ' 🖥️' : ''}${handRaised ? ' ✋' : ''}`}>
        {ownVideo ? <Video stream={ownVideo} muted /> : null}
      </Tile>
      {[...streams].map(([key, stream]) => (
        <Tile key={key} peerKey={key} name={participantName(participants, key) + hand(key)}>
          <Video stream={stream} muted={false} />
        </Tile>
      ))}
      {others.map(({ user_pk }) => (
        <Tile key={user_pk} peerKey={user_pk} name={participantName(participants, user_pk) + hand(user_pk)}>
          <div
            style={{
              width: 72,
              height: 72,
              borderRadius: '50%',
              background: '#b91421',
              color: '#fff',
              fontSize: 28,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            {participantInitial(participants, user_pk)}
          </div>
        </Tile>
      ))}
    </div>
  );
}
