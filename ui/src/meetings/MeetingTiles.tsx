// The video grid of the meeting window: the user's own tile, one per incoming
// stream, and one with the initial for every listed participant without one.
// Tiles are named from the meeting's record and the organisation's members.
import { type CSSProperties, type ReactNode } from 'react';
import { StreamVideo } from '../media/StreamVideo';
import { gridColumns, participantInitial, participantName, type MeetingRoster } from './meetingNames';
import './meetings.css';

export interface MeetingTilesProps {
  myKey: string;
  roster: MeetingRoster;
  ownStream: MediaStream | null;
  sharing: boolean;
  handRaised: boolean;
  raisedHands: ReadonlySet<string>;
  streams: ReadonlyMap<string, MediaStream>;
}

function Video({ stream, muted }: { stream: MediaStream; muted: boolean }) {
  return <StreamVideo stream={stream} muted={muted} className="meeting-tile-video" />;
}

function Tile({ name, peerKey, children }: { name: string; peerKey: string; children: ReactNode }) {
  return (
    <div className="meeting-tile" data-key={peerKey}>
      {children}
      <span className="meeting-tile-name">{name}</span>
    </div>
  );
}

export function MeetingTiles({ myKey, roster, ownStream, sharing, handRaised, raisedHands, streams }: MeetingTilesProps) {
  const hand = (key: string) => (raisedHands.has(key) ? ' ✋' : '');
  const others = roster.participants.filter((participant) => participant.user_pk !== myKey && !streams.has(participant.user_pk));
  const ownVideo = ownStream?.getVideoTracks().length ? ownStream : null;
  const columns = gridColumns(streams.size);
  const rows = Math.ceil((1 + streams.size + others.length) / columns);
  return (
    <div className="meeting-grid" style={{ '--meeting-columns': columns, '--meeting-rows': rows } as CSSProperties}>
      <Tile peerKey={myKey} name={`Вы${sharing ? ' 🖥️' : ''}${handRaised ? ' ✋' : ''}`}>
        {ownVideo ? <Video stream={ownVideo} muted /> : null}
      </Tile>
      {[...streams].map(([key, stream]) => (
        <Tile key={key} peerKey={key} name={participantName(roster, key) + hand(key)}>
          <Video stream={stream} muted={false} />
        </Tile>
      ))}
      {others.map(({ user_pk }) => (
        <Tile key={user_pk} peerKey={user_pk} name={participantName(roster, user_pk) + hand(user_pk)}>
          <div className="meeting-tile-avatar">{participantInitial(roster, user_pk)}</div>
        </Tile>
      ))}
    </div>
  );
}
