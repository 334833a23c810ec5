import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OrgMeeting, OrgMessage } from '../native/orgRecords';
import { createAppStore, type AppStore } from '../store/appStore';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { org, orgChannel, orgMember, orgMessage } from '../test/orgFixtures';
import { orgEventHandlers } from './orgEvents';
import { NO_RECORD } from './listRules';
import { createOrgSlice, TYPING_SHOWN_MS } from './orgSlice';
import { createTaskSlice } from './taskSlice';

let bridge: FakeBridge;
let store: AppStore;
const state = () => store.getState();

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('server_get_org_teams', [])
    .answer('server_list_org_members', [orgMember('peer-key', 'Борис'), orgMember('my-key', 'Алиса')])
    .answer('server_get_org_messages', [orgMessage('m2'), orgMessage('m1')])
    .answer('server_get_pinned_org_message', null)
    .answer('server_get_active_meeting', null);
  store = createAppStore([createOrgSlice]);
  state().setIdentity({ public_key: 'my-key', nickname: 'Алиса' } as never);
});

afterEach(() => vi.useRealTimers());

async function openChannel(channelId = 'c1') {
  state().setActiveOrg(org('o1'));
  state().setActiveOrgChannel(orgChannel(channelId));
  await settle(20);
}

// Delivers a native event the way the shell does.
function deliver(event: string, payload: unknown) {
  const handler = orgEventHandlers(store)[event as keyof ReturnType<typeof orgEventHandlers>] as (p: unknown) => void;
  handler(payload);
}

describe('live updates of the open channel', () => {
  const liked = [{ emoji: '👍', count: 2, mine: true }];
  const cases: Array<{ name: string; event: string; payload: unknown; expected: (messages: OrgMessage[]) => void }> = [
    {
      name: 'a new message of the open channel goes first',
      event: 'org-message',
      payload: orgMessage('m3'),
      expected: (messages) => expect(messages.map((m) => m.id)).toEqual(['m3', 'm2', 'm1']),
    },
    {
      name: 'a message of another channel changes nothing',
      event: 'org-message',
      payload: orgMessage('m3', { channel_id: 'c2' }),
      expected: (messages) => expect(messages.map((m) => m.id)).toEqual(['m2', 'm1']),
    },
    {
      name: 'a message already listed is not added twice',
      event: 'org-message',
      payload: orgMessage('m1', { content: 'again' }),
      expected: (messages) => expect(messages.map((m) => m.content)).toEqual(['text m2', 'text m1']),
    },
    {
      name: 'a thread reply stays out of the channel list',
      event: 'org-message',
      payload: orgMessage('r1', { thread_id: 'm1' }),
      expected: (messages) => expect(messages.map((m) => m.id)).toEqual(['m2', 'm1']),
    },
    {
      name: 'an update replaces the message in place, whatever its channel',
      event: 'org-message-updated',
      payload: orgMessage('m1', { channel_id: 'elsewhere', content: 'changed', is_edited: true }),
      expected: (messages) => expect(messages[1]).toMatchObject({ content: 'changed', is_edited: true }),
    },
    {
      name: 'a deletion keeps the message, marked and emptied',
      event: 'org-message-deleted',
      payload: { message_id: 'm2', channel_id: 'c1' },
      expected: (messages) => expect(messages[0]).toMatchObject({ id: 'm2', is_deleted: true, content: '' }),
    },
    {
      name: 'a deletion in another channel changes nothing',
      event: 'org-message-deleted',
      payload: { id: 'm2', channel_id: 'c2' },
      expected: (messages) => expect(messages[0].is_deleted).toBeFalsy(),
    },
    {
      name: "a broadcast's reactions replace the message's, without another member's mine",
      event: 'org-reaction',
      payload: { message_id: 'm1', channel_id: 'c1', reactions: liked },
      expected: (messages) => expect(messages[1].reactions).toEqual([{ emoji: '👍', count: 2, mine: false }]),
    },
  ];

  it.each(cases)('$name', async ({ event, payload, expected }) => {
    await openChannel();
    deliver(event, payload);
    expected(state().orgMessages);
  });

  it('keeps the own mark of a reaction a broadcast says is not mine', async () => {
    bridge.answer('server_react_org_message', [{ emoji: '🔥', count: 1, mine: true }]);
    await openChannel();
    await state().reactOrgMessage('o1', 'c1', 'm1', '🔥');
    deliver('org-reaction', { message_id: 'm1', reactions: [{ emoji: '🔥', count: 2, mine: false }] });
    expect(state().orgMessages[1].reactions).toEqual([{ emoji: '🔥', count: 2, mine: true }]);
  });

  it('sets and clears the pin only for the open channel', async () => {
    await openChannel();
    const pin = { message: orgMessage('m1') };
    deliver('org-pin-update', { channel_id: 'c2', pinned: pin });
    expect(state().pinnedOrgMessage).toBeNull();
    deliver('org-pin-update', { channel_id: 'c1', pinned: pin });
    expect(state().pinnedOrgMessage).toEqual(pin);
    deliver('org-pin-update', { channel_id: 'c1', pin: null });
    expect(state().pinnedOrgMessage).toBeNull();
  });

  it('adds a thread reply to the open thread once, oldest first', async () => {
    bridge.answer('server_get_org_thread', [orgMessage('r1', { thread_id: 'm1' })]);
    await openChannel();
    state().setActiveThread(state().orgMessages[1]);
    await settle();
    deliver('org-message', orgMessage('r2', { thread_id: 'm1' }));
    deliver('org-message', orgMessage('r2', { thread_id: 'm1' }));
    deliver('org-message', orgMessage('x', { thread_id: 'm2' }));
    expect(state().threadMessages.map((m) => m.id)).toEqual(['r1', 'r2']);
  });
});

describe('meeting updates', () => {
  const meeting = (id: string, channelId: string, fields: Partial<OrgMeeting> = {}): OrgMeeting => ({
    id,
    channel_id: channelId,
    participants: [],
    ...fields,
  });
  const cases: Array<{ name: string; type: string; payload: OrgMeeting; active: string | null; inMeeting: boolean }> = [
    {
      name: 'a start in the open channel shows',
      type: 'org_meeting_started',
      payload: meeting('x', 'c1'),
      active: 'x',
      inMeeting: true,
    },
    {
      name: 'a join in another channel is not taken',
      type: 'org_meeting_join',
      payload: meeting('y', 'c2'),
      active: 'g',
      inMeeting: true,
    },
    {
      name: 'the end of another meeting changes nothing',
      type: 'org_meeting_ended',
      payload: meeting('y', 'c2'),
      active: 'g',
      inMeeting: true,
    },
    {
      name: 'an ended flag of another meeting changes nothing',
      type: 'org_meeting_leave',
      payload: meeting('y', 'c1', { ended: true }),
      active: 'g',
      inMeeting: true,
    },
    {
      name: 'the end of the active meeting closes it',
      type: 'org_meeting_ended',
      payload: meeting('g', 'c1'),
      active: null,
      inMeeting: false,
    },
    {
      name: 'a leave in the active meeting updates it',
      type: 'org_meeting_leave',
      payload: meeting('g', 'c9'),
      active: 'g',
      inMeeting: true,
    },
  ];

  it.each(cases)('$name', async ({ type, payload, active, inMeeting }) => {
    bridge.answer('server_start_meeting', meeting('g', 'c1'));
    await openChannel();
    await state().startMeeting('o1', 'c1');
    deliver('org-meeting-update', { type, payload });
    expect(state().activeMeeting?.id ?? null).toBe(active);
    expect(state().inMeeting).toBe(inMeeting);
  });

  // What the service told while an answer about the meeting was on its way is
  // newer than that answer, which was read before it.
  const people = (...keys: string[]) => keys.map((key) => ({ user_pk: key, nickname: key }));
  const answeredLate: Array<{
    name: string;
    enter: () => Promise<void>;
    told: { type: string; payload: OrgMeeting };
    participants: string[] | null;
    inMeeting: boolean;
  }> = [
    {
      name: 'a colleague who joined while the own join was answered stays listed',
      enter: () => state().joinMeeting('o1', 'g'),
      told: { type: 'org_meeting_join', payload: meeting('g', 'c1', { participants: people('a', 'b', 'c') }) },
      participants: ['a', 'b', 'c'],
      inMeeting: true,
    },
    {
      name: 'a meeting ended while the join was answered stays closed',
      enter: () => state().joinMeeting('o1', 'g'),
      told: { type: 'org_meeting_ended', payload: meeting('g', 'c1') },
      participants: null,
      inMeeting: false,
    },
    {
      name: 'a colleague who joined while the start was answered stays listed',
      enter: () => state().startMeeting('o1', 'c1'),
      told: { type: 'org_meeting_join', payload: meeting('g', 'c1', { participants: people('a', 'c') }) },
      participants: ['a', 'c'],
      inMeeting: true,
    },
    {
      name: 'a leave told meanwhile is not undone',
      enter: () => state().joinMeeting('o1', 'g'),
      told: { type: 'org_meeting_leave', payload: meeting('g', 'c1', { participants: people('b') }) },
      participants: ['b'],
      inMeeting: true,
    },
  ];

  it.each(answeredLate)('$name', async ({ enter, told, participants, inMeeting }) => {
    const answer = deferred<unknown>();
    bridge.answer('server_join_meeting', answer.promise).answer('server_start_meeting', answer.promise);
    await openChannel();
    const entering = enter();
    await settle();
    deliver('org-meeting-update', told);
    answer.resolve(meeting('g', 'c1', { participants: people('a', 'b') }));
    await entering;
    expect(state().activeMeeting?.participants?.map((p) => p.user_pk) ?? null).toEqual(participants);
    expect(state().inMeeting).toBe(inMeeting);
  });

  it('keeps a meeting started while the channel’s active meeting was asked for', async () => {
    const active = deferred<unknown>();
    bridge.answer('server_get_active_meeting', active.promise);
    await openChannel();
    deliver('org-meeting-update', { type: 'org_meeting_started', payload: meeting('x', 'c1') });
    active.resolve(null);
    await settle();
    expect(state().activeMeeting?.id).toBe('x');
  });

  it('drops a join answered after the channel was left', async () => {
    const answer = deferred<unknown>();
    bridge.answer('server_join_meeting', answer.promise);
    await openChannel();
    const joining = state().joinMeeting('o1', 'g');
    state().setActiveOrgChannel(orgChannel('c2'));
    answer.resolve(meeting('g', 'c1'));
    await joining;
    expect(state().activeMeeting).toBeNull();
    expect(state().inMeeting).toBe(false);
  });
});

describe('typing', () => {
  it('names the sender from the member list and keeps the entry while signals go on', async () => {
    await openChannel();
    vi.useFakeTimers();
    deliver('org-typing', { sender_pk: 'peer-key', channel_id: 'c1', is_typing: true, nickname: 'Самозванец' });
    expect(state().orgTypingUsers).toEqual({ 'peer-key': { nickname: 'Борис', channelId: 'c1' } });
    vi.advanceTimersByTime(3000);
    deliver('org-typing', { sender_pk: 'peer-key', channel_id: 'c1', is_typing: true });
    vi.advanceTimersByTime(TYPING_SHOWN_MS - 1);
    expect(state().orgTypingUsers['peer-key']).toBeDefined();
    vi.advanceTimersByTime(1);
    expect(state().orgTypingUsers).toEqual({});
  });

  it('drops the entry at once on a false signal and ignores who is no member', async () => {
    await openChannel();
    deliver('org-typing', { sender_pk: 'peer-key', channel_id: 'c1', is_typing: true });
    deliver('org-typing', { sender_pk: 'peer-key', channel_id: 'c1', is_typing: false });
    deliver('org-typing', { sender_pk: 'stranger', channel_id: 'c1', is_typing: true });
    expect(state().orgTypingUsers).toEqual({});
  });

  it('reads the member list again for a sender who joined after it was loaded', async () => {
    await openChannel();
    bridge.answer('server_list_org_members', [orgMember('newcomer', 'Вера')]);
    deliver('org-typing', { org_id: 'o1', sender_pk: 'newcomer', channel_id: 'c1', is_typing: true });
    await settle();
    expect(state().orgTypingUsers).toEqual({ newcomer: { nickname: 'Вера', channelId: 'c1' } });
    deliver('org-typing', { org_id: 'other', sender_pk: 'stranger', channel_id: 'x', is_typing: true });
    await settle();
    expect(bridge.callsOf('server_list_org_members')).toHaveLength(2);
  });

  it("sends the identity's nickname with the signal", async () => {
    bridge.answer('server_send_org_typing', null);
    await state().sendOrgTyping('o1', 'c1', true);
    expect(bridge.callsOf('server_send_org_typing')).toEqual([
      { orgId: 'o1', channelId: 'c1', isTyping: true, nickname: 'Алиса' },
    ]);
  });
});

describe('actions', () => {
  it('fails a create or join answered without a record and lists nothing', async () => {
    bridge.answer('server_create_org', null).answer('server_join_org', null);
    await expect(state().createOrg('Контора', '')).rejects.toBe(NO_RECORD);
    await expect(state().joinOrg('token')).rejects.toBe(NO_RECORD);
    expect(state().orgs).toEqual([]);
  });

  it('sends a new organisation with slug null and an empty picture', async () => {
    bridge.answer('server_create_org', org('o9'));
    await state().createOrg('Контора', '');
    expect(bridge.callsOf('server_create_org')).toEqual([{ name: 'Контора', slug: null, description: '', avatarUrl: '' }]);
    expect(state().orgs.map((o) => o.id)).toEqual(['o9']);
  });

  it('moves an organisation joined again to the end with the new data', async () => {
    bridge.answer('server_get_orgs', [org('a'), org('b')]).answer('server_join_org', org('a', { name: 'new' }));
    await state().loadOrgs();
    await state().joinOrg(' token ');
    expect(state().orgs.map((o) => [o.id, o.name])).toEqual([
      ['b', 'org b'],
      ['a', 'new'],
    ]);
  });

  it('puts a sent message first once, even when its broadcast came before the answer', async () => {
    const answer = deferred<OrgMessage>();
    bridge.answer('server_send_org_message', () => answer.promise);
    await openChannel();
    state().setReplyTo(state().orgMessages[0]);
    const sending = state().sendOrgMessage('o1', 'c1', 'привет', 'm2');
    deliver('org-message', orgMessage('m3'));
    answer.resolve(orgMessage('m3'));
    await sending;
    expect(state().orgMessages.map((m) => m.id)).toEqual(['m3', 'm2', 'm1']);
    expect(state().replyTo).toBeNull();
    expect(bridge.callsOf('server_send_org_message')).toEqual([
      { orgId: 'o1', channelId: 'c1', content: 'привет', contentType: 'text', replyToId: 'm2' },
    ]);
  });

  it('drops the messages of a channel the user has left before they came', async () => {
    const late = deferred<OrgMessage[]>();
    bridge.answer('server_get_org_messages', (args: Record<string, unknown>) =>
      args.channelId === 'c1' ? late.promise : [orgMessage('n1', { channel_id: 'c2' })],
    );
    state().setActiveOrg(org('o1'));
    state().setActiveOrgChannel(orgChannel('c1'));
    state().setActiveOrgChannel(orgChannel('c2'));
    await settle();
    late.resolve([orgMessage('old')]);
    await settle();
    expect(state().orgMessages.map((m) => m.id)).toEqual(['n1']);
  });

  it('drops the members and teams of an organisation no longer chosen', async () => {
    const members = deferred<unknown>();
    bridge.answer('server_list_org_members', (args: Record<string, unknown>) => (args.orgId === 'o1' ? members.promise : []));
    state().setActiveOrg(org('o1'));
    state().setActiveOrg(org('o2'));
    members.resolve([orgMember('peer-key', 'Борис')]);
    await settle();
    expect(state().orgMembers).toEqual([]);
  });

  it('clears the reply when the channel changes', async () => {
    await openChannel();
    state().setReplyTo(state().orgMessages[0]);
    state().setActiveOrgChannel(orgChannel('c2'));
    expect(state().replyTo).toBeNull();
  });

  it('marks a deleted message and leaves the list unchanged when the deletion fails', async () => {
    await openChannel();
    bridge.fail('server_delete_org_message', 'Not connected');
    await expect(state().deleteOrgMessage('o1', 'c1', 'm1')).rejects.toBe('Not connected');
    expect(state().orgMessages[1].is_deleted).toBeFalsy();
    bridge.answer('server_delete_org_message', null);
    await state().deleteOrgMessage('o1', 'c1', 'm1');
    expect(state().orgMessages[1]).toMatchObject({ is_deleted: true, content: '' });
  });
});

describe('a load answered after a live change', () => {
  // The channel's messages are asked for; the live change comes before the answer.
  const cases: Array<{ name: string; event: string; payload: unknown; expected: (messages: OrgMessage[]) => void }> = [
    {
      name: 'keeps a message that arrived meanwhile',
      event: 'org-message',
      payload: orgMessage('m3'),
      expected: (messages) => expect(messages.map((m) => m.id)).toEqual(['m3', 'm2', 'm1']),
    },
    {
      name: 'keeps an edit made meanwhile',
      event: 'org-message-updated',
      payload: orgMessage('m1', { content: 'исправлено', is_edited: true }),
      expected: (messages) => expect(messages[1]).toMatchObject({ content: 'исправлено', is_edited: true }),
    },
    {
      name: 'keeps a deletion made meanwhile',
      event: 'org-message-deleted',
      payload: { id: 'm2', channel_id: 'c1' },
      expected: (messages) => expect(messages[0]).toMatchObject({ is_deleted: true, content: '' }),
    },
  ];

  it.each(cases)('$name', async ({ event, payload, expected }) => {
    const answer = deferred<unknown>();
    bridge.answer('server_get_org_messages', () => answer.promise);
    await openChannel();
    deliver(event, payload);
    answer.resolve([orgMessage('m2'), orgMessage('m1')]);
    await settle(20);
    expected(state().orgMessages);
  });

  it('takes only the newest of two loads, with what changed after it began', async () => {
    const older = deferred<unknown>();
    const newer = deferred<unknown>();
    const answers = [older, newer];
    bridge.answer('server_get_org_messages', () => answers.shift()?.promise);
    await openChannel();
    void state().loadOrgMessages('o1', 'c1');
    deliver('org-message', orgMessage('m3'));
    newer.resolve([orgMessage('m2')]);
    await settle(20);
    older.resolve([orgMessage('old')]);
    await settle(20);
    expect(state().orgMessages.map((m) => m.id)).toEqual(['m3', 'm2']);
  });

  it('keeps a task that was created, changed or deleted while the board loaded', async () => {
    const tasks = createAppStore([createOrgSlice, createTaskSlice]);
    tasks.getState().setActiveOrg(org('o1'));
    tasks.getState().setActiveOrgChannel(orgChannel('c1'));
    const task = (id: string, title: string) => ({
      id,
      channel_id: 'c1',
      title,
      status: 'todo',
      priority: 'low',
      creator_pk: 'k',
    });
    for (const [type, payload, expected] of [
      ['org_task_created', task('t3', 'новая'), ['t1:первая', 't2:вторая', 't3:новая']],
      ['org_task_updated', task('t1', 'изменена'), ['t1:изменена', 't2:вторая']],
      ['org_task_deleted', { task_id: 't2' }, ['t1:первая']],
    ] as const) {
      const answer = deferred<unknown>();
      bridge.answer('server_list_org_tasks', () => answer.promise);
      const load = tasks.getState().loadOrgTasks('o1', 'c1');
      orgEventHandlers(tasks)['org-task-update']?.({ type, payload });
      answer.resolve([task('t1', 'первая'), task('t2', 'вторая')]);
      await load;
      expect(tasks.getState().orgTasks.map((t) => `${t.id}:${t.title}`)).toEqual(expected);
    }
  });
});

describe('the members and the activity of the organisation', () => {
  it('adds a member who joined, with the service’s count, and only for the organisation shown', async () => {
    await openChannel();
    state().setActiveOrg({ ...org('o1'), member_count: 2 });
    await settle(20);
    deliver('org-member-joined', { org_id: 'o2', member: orgMember('x', 'Чужой'), member_count: 9 });
    deliver('org-member-joined', { org_id: 'o1', member: { user_pk: 5 }, member_count: 9 });
    expect(state().orgMembers.map((m) => m.nickname)).toEqual(['Борис', 'Алиса']);
    expect(state().activeOrg?.member_count).toBe(2);
    deliver('org-member-joined', { org_id: 'o1', member: orgMember('new-key', 'Вера'), member_count: 3 });
    expect(state().orgMembers.map((m) => m.nickname)).toEqual(['Борис', 'Алиса', 'Вера']);
    expect(state().activeOrg?.member_count).toBe(3);
  });

  it('keeps a member who joined while the list was loading', async () => {
    const answer = deferred<unknown>();
    bridge.answer('server_list_org_members', () => answer.promise);
    state().setActiveOrg(org('o1'));
    deliver('org-member-joined', { org_id: 'o1', member: orgMember('new-key', 'Вера') });
    answer.resolve([orgMember('peer-key', 'Борис')]);
    await settle(20);
    expect(state().orgMembers.map((m) => m.nickname)).toEqual(['Борис', 'Вера']);
    expect(state().activeOrg?.member_count).toBeUndefined();
  });

  it('loads the activity of the organisation chosen and drops that of one left', async () => {
    const late = deferred<unknown>();
    bridge.answer('server_get_org_activity', ({ orgId }: { orgId: string }) =>
      orgId === 'o1'
        ? late.promise
        : [
            { id: 'b', is_read: false },
            { id: 'bad', is_read: 'no' },
          ],
    );
    state().setActiveOrg(org('o1'));
    state().setActiveOrg(org('o2'));
    await settle(20);
    late.resolve([{ id: 'a', is_read: false }]);
    await settle(20);
    expect(state().orgActivity).toEqual([{ id: 'b', is_read: false }]);
  });
});
