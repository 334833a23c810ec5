import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OrgMeeting } from '../native/orgRecords';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { MeetingHost } from './MeetingHost';
import { closeMeetingWindow, openMeetingWindow, useOpenedMeeting } from './meetingOpener';
import { MeetingWindowSlot } from './MeetingWindowSlot';
import type { SignalInbox } from './signalInbox';

// The window itself is not under test here: only the record and the signals
// it is given.
const received = vi.hoisted(() => [] as unknown[]);
vi.mock('./MeetingWindow', async () => {
  const { useEffect } = await import('react');
  return {
    MeetingWindow: ({ signals }: { signals: SignalInbox<unknown> }) => {
      useEffect(() => signals.take((signal) => received.push(signal)), [signals]);
      return null;
    },
  };
});

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  received.length = 0;
});
afterEach(() => {
  act(() => closeMeetingWindow());
  cleanup();
});

const meeting = (id: string, ...keys: string[]): OrgMeeting => ({
  id,
  channel_id: 'c1',
  participants: keys.map((key) => ({ user_pk: key, nickname: key })),
});

function OpenedParticipants() {
  const opened = useOpenedMeeting();
  return <output>{opened ? opened.meeting.participants?.map((p) => p.user_pk).join(',') : 'closed'}</output>;
}
const shown = () => document.querySelector('output')?.textContent;

describe('the open meeting’s record', () => {
  const told: Array<{ name: string; type: string; payload: unknown; expected: string; closed: boolean }> = [
    {
      name: 'a join is listed',
      type: 'org_meeting_join',
      payload: meeting('m1', 'a', 'b', 'c'),
      expected: 'a,b,c',
      closed: false,
    },
    {
      name: 'another meeting’s record is not taken',
      type: 'org_meeting_join',
      payload: meeting('m2', 'x'),
      expected: 'a,b',
      closed: false,
    },
    {
      name: 'a record that is not one is dropped',
      type: 'org_meeting_join',
      payload: { id: 'm1', participants: 'all' },
      expected: 'a,b',
      closed: false,
    },
    { name: 'the end closes the window', type: 'org_meeting_ended', payload: meeting('m1'), expected: 'closed', closed: true },
  ];

  // Told in the same turn as the opening, before any effect of the opened
  // window could have run.
  it.each(told)('$name, told as the window opens', ({ type, payload, expected, closed }) => {
    const onClosed = vi.fn();
    render(
      <>
        <MeetingHost />
        <OpenedParticipants />
      </>,
    );
    act(() => {
      openMeetingWindow('o1', meeting('m1', 'a', 'b'), onClosed);
      bridge.emit('org-meeting-update', { type, payload });
    });
    expect(shown()).toBe(expected);
    expect(onClosed).toHaveBeenCalledTimes(closed ? 1 : 0);
  });

  it('follows the channel’s record while the window is placed from the channel', () => {
    const { rerender } = render(
      <>
        <MeetingWindowSlot orgId="o1" meeting={meeting('m1', 'a', 'b')} onLeave={() => {}} />
        <OpenedParticipants />
      </>,
    );
    expect(shown()).toBe('a,b');
    rerender(
      <>
        <MeetingWindowSlot orgId="o1" meeting={meeting('m1', 'a', 'b', 'c')} onLeave={() => {}} />
        <OpenedParticipants />
      </>,
    );
    expect(shown()).toBe('a,b,c');
  });
});

describe('the open meeting’s signals', () => {
  const offer = (meetingId: string, from: string) => ({
    type: 'org_meeting_offer',
    payload: { meeting_id: meetingId, from_pk: from, data: { type: 'offer', sdp: 'v=0' } },
  });

  it('hands the window what came for its meeting before it opened, then what follows', async () => {
    render(<MeetingHost />);
    bridge.emit('org-meeting-signal', offer('m1', 'c'));
    bridge.emit('org-meeting-signal', offer('m0', 'x'));
    await act(async () => openMeetingWindow('o1', meeting('m1', 'a', 'b', 'c')));
    bridge.emit('org-meeting-signal', offer('m1', 'b'));
    expect(received).toEqual([offer('m1', 'c'), offer('m1', 'b')]);
  });
});
