// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MediaEngine, PeerLink, PeerLinkHandlers } from '../media/mediaEngine';
import { MeetingMesh, UNLISTED_HOLD_MS, type MeetingSignal } from './meetingMesh';

// What a link's offer waits for before it is made; a test holds it to ask in between.
let offerGate: Promise<void>;

// A link that records what the mesh asked of it; an offer stays pending until
// an answer is accepted.
class FakeLink implements PeerLink {
  pendingOffer = false;
  closed = false;
  readonly asked: string[] = [];
  constructor(
    readonly handlers: PeerLinkHandlers,
    readonly peer: string,
  ) {}
  addLocalStream() {}
  async createOffer() {
    await offerGate;
    this.pendingOffer = true;
    this.asked.push('offer');
    return { type: 'offer', sdp: `offer-to-${this.peer}` };
  }
  async acceptOffer(offer: { sdp: string }, { polite }: { polite: boolean }) {
    if (this.pendingOffer && !polite) {
      this.asked.push(`ignored ${offer.sdp}`);
      return null;
    }
    this.asked.push(this.pendingOffer ? `rolled back for ${offer.sdp}` : `took ${offer.sdp}`);
    this.pendingOffer = false;
    return { type: 'answer', sdp: `answer-to-${this.peer}` };
  }
  async acceptAnswer(answer: { sdp: string }) {
    this.pendingOffer = false;
    this.asked.push(`answer ${answer.sdp}`);
  }
  async addRemoteCandidate(candidate: Record<string, unknown>) {
    this.asked.push(`ice ${String(candidate.n)}`);
  }
  async replaceVideoTrack() {}
  close() {
    this.closed = true;
  }
}

const ME = 'KeyM';
let links: FakeLink[];
let sent: Array<[string, string, unknown]>;
let mesh: MeetingMesh;

const engine: MediaEngine = {
  captureUserMedia: () => Promise.reject(new Error('none')),
  captureScreen: () => Promise.reject(new Error('none')),
  createPeerLink: (_servers, handlers) => {
    const link = new FakeLink(handlers, `#${links.length}`);
    links.push(link);
    return link;
  },
};

const signal = (type: string, from: string, data: unknown, meetingId = 'm1'): MeetingSignal => ({
  type: `org_meeting_${type}`,
  payload: { meeting_id: meetingId, from_pk: from, data },
});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const sentOf = (type: string) => sent.filter(([kind]) => kind === type).map(([, to]) => to);

const newMesh = (onStreams: (streams: ReadonlyMap<string, MediaStream>) => void = () => {}) =>
  new MeetingMesh({
    engine,
    iceServers: [],
    myKey: ME,
    meetingId: 'm1',
    send: async (type, toPk, data) => {
      sent.push([type, toPk, data]);
    },
    onStreams,
  });

beforeEach(() => {
  offerGate = Promise.resolve();
  links = [];
  sent = [];
  mesh = newMesh();
});
afterEach(() => {
  mesh.close();
  vi.useRealTimers();
});

describe('the meeting mesh', () => {
  it('offers at start to every listed participant but the user, one after another', async () => {
    mesh.setParticipants(['KeyA', ME, 'KeyZ']);
    await settle();
    expect(sent).toEqual([]);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA', 'KeyZ']));
  });

  it('finds newcomers by key: one leaving and another joining is a newcomer, not a same count', async () => {
    mesh.setParticipants([ME, 'KeyA']);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA']));
    mesh.setParticipants([ME, 'KeyB']);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA', 'KeyB']));
    // The one who left loses its link with the update that no longer lists it.
    expect(links.map((link) => link.closed)).toEqual([true, false]);
  });

  it("takes a leaver's picture away at once and keeps the others'", async () => {
    const reports: string[][] = [];
    const watched = newMesh((streams) => reports.push([...streams.keys()]));
    watched.setParticipants([ME, 'KeyA', 'KeyB']);
    watched.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA', 'KeyB']));
    links[0].handlers.onRemoteStream({} as MediaStream);
    links[1].handlers.onRemoteStream({} as MediaStream);
    watched.setParticipants([ME, 'KeyB']);
    expect(reports.at(-1)).toEqual(['KeyB']);
    expect(links.map((link) => link.closed)).toEqual([true, false]);
    // The closed link's own report of its end changes nothing more.
    links[0].handlers.onStateChange?.('closed');
    expect(reports).toEqual([['KeyA'], ['KeyA', 'KeyB'], ['KeyB']]);
    watched.close();
  });

  it('settles crossing offers: the smaller key answers on a fresh link, the larger ignores', async () => {
    mesh.setParticipants([ME, 'KeyA', 'KeyZ']);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA', 'KeyZ']));
    mesh.receive(signal('offer', 'KeyA', { type: 'offer', sdp: 'from-A' }));
    mesh.receive(signal('offer', 'KeyZ', { type: 'offer', sdp: 'from-Z' }));
    mesh.receive(signal('ice', 'KeyZ', { n: 1 }));
    await vi.waitFor(() => expect(sentOf('answer')).toEqual(['KeyZ']));
    // KeyA < KeyM: this side keeps its offer; KeyM < KeyZ: this side yields,
    // without rolling its offer back on the link that holds it.
    expect(links.map((link) => [link.peer, link.asked, link.closed])).toEqual([
      ['#0', ['offer', 'ignored from-A'], false],
      ['#1', ['offer'], true],
      ['#2', ['took from-Z', 'ice 1'], false],
    ]);
    expect(sent.find(([type]) => type === 'answer')?.[2]).toEqual({ type: 'answer', sdp: 'answer-to-#2' });
  });

  // The order that left a rejoining pair without ICE: the list names the
  // rejoiner again, this side's new offer goes out, and the rejoiner's own
  // offer and candidates follow at once; then the same list comes again.
  it('answers a rejoiner’s crossing offer on a fresh link and keeps it through a repeated list', async () => {
    mesh.setParticipants([ME, 'KeyZ']);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyZ']));
    mesh.receive(signal('answer', 'KeyZ', { type: 'answer', sdp: 'first' }));
    mesh.setParticipants([ME]);
    mesh.setParticipants([ME, 'KeyZ']);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyZ', 'KeyZ']));
    mesh.receive(signal('offer', 'KeyZ', { type: 'offer', sdp: 'again' }));
    mesh.receive(signal('ice', 'KeyZ', { n: 7 }));
    mesh.setParticipants([ME, 'KeyZ']);
    await vi.waitFor(() => expect(sentOf('answer')).toEqual(['KeyZ']));
    await settle();
    expect(links.map((link) => [link.asked, link.closed])).toEqual([
      [['offer', 'answer first'], true],
      [['offer'], true],
      [['took again', 'ice 7'], false],
    ]);
  });

  it('does not send its own offer once it has yielded to the peer’s while making it', async () => {
    let release = () => {};
    offerGate = new Promise((resolve) => (release = resolve));
    mesh.setParticipants([ME, 'KeyZ']);
    mesh.start(null);
    await settle();
    expect(links).toHaveLength(1);
    mesh.receive(signal('offer', 'KeyZ', { type: 'offer', sdp: 'first-come' }));
    release();
    await vi.waitFor(() => expect(sentOf('answer')).toEqual(['KeyZ']));
    await settle();
    expect(sentOf('offer')).toEqual([]);
    expect(links.map((link) => [link.asked, link.closed])).toEqual([
      [['offer'], true],
      [['took first-come'], false],
    ]);
  });

  // Once this side's offer is answered the link is settled: a later offer of
  // that peer is taken on it, whichever key is smaller.
  it.each([
    ['a larger key', 'KeyZ'],
    ['a smaller key', 'KeyA'],
  ])('takes a later offer of %s on the link its answer settled', async (_case, peer) => {
    mesh.setParticipants([ME, peer]);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual([peer]));
    mesh.receive(signal('answer', peer, { type: 'answer', sdp: 'settled' }));
    mesh.receive(signal('offer', peer, { type: 'offer', sdp: 'later' }));
    await vi.waitFor(() => expect(sentOf('answer')).toEqual([peer]));
    expect(links.map((link) => [link.asked, link.closed])).toEqual([[['offer', 'answer settled', 'took later'], false]]);
  });

  it('buffers what arrives before start and answers it then, without offering to that peer', async () => {
    mesh.setParticipants([ME, 'KeyA']);
    mesh.receive(signal('offer', 'KeyA', { type: 'offer', sdp: 'early' }));
    mesh.receive(signal('ice', 'KeyA', { n: 1 }));
    await settle();
    expect(links).toEqual([]);
    mesh.start(null);
    await vi.waitFor(() => expect(sentOf('answer')).toEqual(['KeyA']));
    expect(sentOf('offer')).toEqual([]);
    expect(links[0].asked).toEqual(['took early', 'ice 1']);
  });

  it('holds a signal of an unlisted key until an update lists it, and drops it after five seconds', async () => {
    vi.useFakeTimers();
    mesh.setParticipants([ME]);
    mesh.start(null);
    mesh.receive(signal('offer', 'KeyA', { type: 'offer', sdp: 'held' }));
    mesh.receive(signal('offer', 'KeyB', { type: 'offer', sdp: 'too late' }));
    await vi.advanceTimersByTimeAsync(UNLISTED_HOLD_MS - 1);
    mesh.setParticipants([ME, 'KeyA']);
    await vi.advanceTimersByTimeAsync(1);
    expect(links[0].asked).toEqual(['took held']);
    await vi.advanceTimersByTimeAsync(UNLISTED_HOLD_MS);
    mesh.setParticipants([ME, 'KeyA', 'KeyB']);
    await vi.advanceTimersByTimeAsync(1);
    // KeyB's offer is gone; it is offered to as a newcomer instead.
    expect(links.slice(1).map((link) => link.asked)).toEqual([['offer']]);
    expect(sentOf('answer')).toEqual(['KeyA']);
  });

  it('ignores signals of another meeting, its own key and answers or candidates without a link', async () => {
    mesh.setParticipants([ME, 'KeyA']);
    mesh.start(null);
    mesh.receive(signal('offer', 'KeyA', { type: 'offer', sdp: 'x' }, 'other'));
    mesh.receive(signal('offer', ME, { type: 'offer', sdp: 'x' }));
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA']));
    mesh.receive(signal('answer', 'KeyQ', { type: 'answer', sdp: 'stray' }));
    mesh.receive(signal('ice', 'KeyQ', { n: 2 }));
    await settle();
    expect(links.map((link) => link.asked)).toEqual([['offer']]);
  });

  it('drops a failed link and replaces a rejoining participant’s old one', async () => {
    const reports: number[] = [];
    const watched = newMesh((streams) => reports.push(streams.size));
    watched.setParticipants([ME, 'KeyA']);
    watched.start(null);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA']));
    links[0].handlers.onRemoteStream({} as MediaStream);
    expect(reports).toEqual([1]);
    watched.setParticipants([ME]);
    watched.setParticipants([ME, 'KeyA']);
    expect(links[0].closed).toBe(true);
    await vi.waitFor(() => expect(sentOf('offer')).toEqual(['KeyA', 'KeyA']));
    links[1].handlers.onStateChange?.('failed');
    expect(links[1].closed).toBe(true);
    expect(reports).toEqual([1, 0, 0]);
    watched.close();
  });
});
