// How the meeting window names its participants: by the meeting record's
// nickname, else by the organisation's member list, else by the key's start.
import type { MeetingParticipant, OrgMember } from '../native/orgRecords';

export interface MeetingRoster {
  participants: readonly MeetingParticipant[];
  members: readonly Pick<OrgMember, 'user_pk' | 'nickname'>[];
}

function nicknameOf({ participants, members }: MeetingRoster, key: string): string | undefined {
  return (
    participants.find((participant) => participant.user_pk === key)?.nickname ||
    members.find((member) => member.user_pk === key)?.nickname ||
    undefined
  );
}

export function participantName(roster: MeetingRoster, key: string, keyChars = 8): string {
  return nicknameOf(roster, key) || key.slice(0, keyChars);
}

// The tile's circle: the name's first letter, or "?" without a name.
export function participantInitial(roster: MeetingRoster, key: string): string {
  const nickname = nicknameOf(roster, key);
  return nickname ? nickname.charAt(0).toUpperCase() : '?';
}

// One column without incoming video, two for one or two streams, three beyond.
export function gridColumns(streamCount: number): number {
  if (streamCount === 0) return 1;
  return streamCount <= 2 ? 2 : 3;
}
