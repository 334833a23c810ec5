// How the meeting window names its participants.
import type { MeetingParticipant } from '../native/orgRecords';

export function participantName(participants: readonly MeetingParticipant[], key: string, keyChars = 8): string {
  const nickname = participants.find((participant) => participant.user_pk === key)?.nickname;
  return nickname || key.slice(0, keyChars);
}

// The tile's circle: the nickname's first letter, or "?" without one.
export function participantInitial(participants: readonly MeetingParticipant[], key: string): string {
  const nickname = participants.find((participant) => participant.user_pk === key)?.nickname;
  return nickname ? nickname.charAt(0).toUpperCase() : '?';
}

// One column without incoming video, two for one or two streams, three beyond.
export function gridColumns(streamCount: number): number {
  if (streamCount === 0) return 1;
  return streamCount <= 2 ? 2 : 3;
}
