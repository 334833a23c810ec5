import { describe, expect, it } from 'vitest';
import { createAppStore } from '../store/appStore';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { calendarEvent, org, orgChannel, orgFile, orgMember, orgMessage } from '../test/orgFixtures';
import { readOrgMessage, readOrgPin, readOrgReaction } from './orgMessageReader';
import { orgEventHandlers } from './orgEvents';
import { createOrgSlice } from './orgSlice';
import { readOrg, readOrgChannel, readOrgInvite, readOrgMember, readOrgTeam } from './orgStructureReaders';
import { readCalendarEvent, readOrgFile, readOrgMeeting, readOrgTask } from './orgWorkReaders';

// What a hostile member of the service can put in a member's place, less what
// has the member's own type.
const kindOf = (value: unknown) => (Array.isArray(value) ? 'list' : value === null ? 'null' : typeof value);
const wrongValues = (valid: unknown): unknown[] =>
  [{ toString: 'x' }, 7, 'x', true, ['m1'], null, undefined].filter((wrong) => kindOf(wrong) !== kindOf(valid));

type Reader = (value: unknown) => unknown;
const task = {
  id: 't1',
  channel_id: 'c1',
  title: 'задача',
  status: 'todo',
  priority: 'high',
  creator_pk: 'k',
  due_date: '2026-12-20',
};
// Each reader with a record it accepts, its required members and its optional ones.
const READERS: Array<[name: string, read: Reader, valid: Record<string, unknown>, optional: string[]]> = [
  [
    'message',
    readOrgMessage,
    { ...orgMessage('m1'), reply_to_id: 'm0', is_edited: true },
    ['sender', 'reactions', 'reply_to_id', 'is_edited'],
  ],
  ['reaction', readOrgReaction, { emoji: '👍', count: 2, mine: false }, []],
  ['organisation', readOrg, { ...org('o1'), member_count: 3, description: 'о' }, ['member_count', 'description']],
  ['member', readOrgMember, { ...orgMember('k', 'Борис'), avatar_url: 'a' }, ['avatar_url']],
  [
    'channel',
    readOrgChannel,
    { ...orgChannel('c1'), unread_count: 2, is_private: false },
    ['type', 'unread_count', 'is_private'],
  ],
  ['team', readOrgTeam, { id: 't1', name: 'команда', channels: [orgChannel('c1')] }, ['channels']],
  ['invitation', readOrgInvite, { token: 'tok', role: 'member' }, ['role']],
  ['task', readOrgTask, task, ['due_date']],
  ['file', readOrgFile, { ...orgFile('f1') }, ['uploader_name']],
  ['calendar event', readCalendarEvent, { ...calendarEvent('e1') }, ['attendees', 'my_status']],
  ['meeting', readOrgMeeting, { id: 'mt1', channel_id: 'c1', participants: [{ user_pk: 'k' }] }, ['participants']],
];

describe('organisation record readers', () => {
  it.each(READERS)('reads a well-formed %s as it is', (_name, read, valid) => {
    expect(read(valid)).toEqual(valid);
  });

  it.each(READERS)('drops a %s whose required member has the wrong type or is missing', (_name, read, valid, optional) => {
    for (const member of Object.keys(valid).filter((key) => !optional.includes(key))) {
      for (const wrong of wrongValues(valid[member])) {
        expect(read({ ...valid, [member]: wrong }), `${member}: ${JSON.stringify(wrong)}`).toBeNull();
      }
    }
  });

  it.each(READERS)('keeps a %s without an optional member of the wrong type', (_name, read, valid, optional) => {
    for (const member of optional) {
      for (const wrong of wrongValues(valid[member]).filter((value) => value !== null && value !== undefined)) {
        const kept = read({ ...valid, [member]: wrong }) as Record<string, unknown> | null;
        expect(kept, member).not.toBeNull();
        expect(kept?.[member], `${member}: ${JSON.stringify(wrong)}`).toBeUndefined();
      }
    }
  });

  it.each([['not a record'], [null], [['m1']], [42]])('reads %j as no record', (value) => {
    expect(readOrgMessage(value)).toBeNull();
  });

  it('keeps the readable items of a list and drops the rest', () => {
    const message = readOrgMessage(
      orgMessage('m1', { reactions: [{ emoji: '👍', count: 1, mine: true }, { emoji: {} } as never] }),
    );
    expect(message?.reactions).toEqual([{ emoji: '👍', count: 1, mine: true }]);
    expect(readOrgPin({ message: orgMessage('m1', { id: { toString: 'x' } as never }) })).toEqual({});
  });

  it('keeps no member the record does not declare', () => {
    expect(readOrgReaction({ emoji: '👍', count: 1, mine: true, __proto__x: 1, extra: { a: 1 } })).toEqual({
      emoji: '👍',
      count: 1,
      mine: true,
    });
  });
});

describe('organisation records reaching the store', () => {
  const objectId = { toString: 'x' };

  it('lists only the messages that read, from the listing and the live events alike', async () => {
    installFakeBridge()
      .answer('server_get_org_teams', [])
      .answer('server_list_org_members', [orgMember('k', 'Борис', { joined_at: 5 as never })])
      .answer('server_get_org_messages', [orgMessage('m1'), orgMessage('bad', { id: objectId as never })])
      .answer('server_get_pinned_org_message', { message: orgMessage('p', { content: { toString: 'x' } as never }) })
      .answer('server_get_active_meeting', { id: objectId });
    const store = createAppStore([createOrgSlice]);
    store.getState().setActiveOrg(org('o1'));
    store.getState().setActiveOrgChannel(orgChannel('c1'));
    await settle(20);
    const deliver = orgEventHandlers(store)['org-message'] as (payload: unknown) => void;
    deliver(orgMessage('live', { id: objectId as never }));
    deliver(orgMessage('m2', { reactions: 'x' as never, content: 5 as never }));

    const state = store.getState();
    expect(state.orgMessages.map((message) => message.id)).toEqual(['m1']);
    expect(state.orgMembers).toEqual([]);
    expect(state.pinnedOrgMessage).toEqual({});
    expect(state.activeMeeting).toBeNull();
  });
});
