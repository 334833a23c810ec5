// The full mesh of one meeting: a peer link to every other participant, the
// signals that build them, and which of them may be believed. Views draw what
// it reports; it knows nothing of React.
import type { IceCandidateJson, IceServer, MediaEngine, PeerLink } from '../media/mediaEngine';
import type { SessionDescription } from '../native/records';

export type SignalType = 'offer' | 'answer' | 'ice';

// The payload of "org-meeting-signal" as the service relays it.
export interface MeetingSignal {
  type: string;
  payload: { meeting_id?: string; from_pk?: string; data?: unknown };
}

export interface MeshOptions {
  engine: MediaEngine;
  iceServers: readonly IceServer[];
  myKey: string;
  meetingId: string;
  send(type: SignalType, toPk: string, data: unknown): Promise<unknown>;
  // Every incoming stream by participant key, after each change.
  onStreams(streams: ReadonlyMap<string, MediaStream>): void;
}

// A signal from a key the participant list does not hold yet waits this long
// for an update that lists it.
export const UNLISTED_HOLD_MS = 5000;
// More waiting signals than a few participants' negotiations make are dropped.
const HELD_LIMIT = 200;

interface Connection {
  link: PeerLink;
  stream: MediaStream | null;
  // This side's offer is made or on its way and no answer has come.
  offerOutstanding: boolean;
}

interface HeldSignal {
  from: string;
  signal: MeetingSignal;
  timer: ReturnType<typeof setTimeout>;
}

const ignore = () => {};

export class MeetingMesh {
  private readonly connections = new Map<string, Connection>();
  private participants = new Set<string>();
  private readonly held: HeldSignal[] = [];
  // What arrived before start(): the window listens before it has its media.
  private readonly early: MeetingSignal[] = [];
  private local: MediaStream | null = null;
  private started = false;
  private closed = false;
  private offering: Promise<void> = Promise.resolve();

  constructor(private readonly options: MeshOptions) {}

  // The listed participants, in the list's order. Newcomers (by key, not by
  // count) get an offer once the mesh has started; a rejoining key's old link,
  // if it is still there, is replaced. A key that left loses its link at once,
  // so its last picture does not stay on.
  setParticipants(keys: readonly string[]): void {
    if (this.closed) return;
    const listed = new Set(keys);
    const newcomers = keys.filter((key) => !this.participants.has(key) && key !== this.options.myKey);
    const leavers = [...this.connections.keys()].filter((key) => !listed.has(key));
    this.participants = listed;
    for (const key of [...newcomers, ...leavers]) this.drop(key);
    for (const entry of this.held.filter((candidate) => listed.has(candidate.from))) {
      this.forget(entry);
      clearTimeout(entry.timer);
      this.handle(entry.signal);
    }
    if (this.started && newcomers.length > 0) this.offerToUnconnected(keys);
  }

  start(local: MediaStream | null): void {
    if (this.closed || this.started) return;
    this.local = local;
    this.started = true;
    for (const signal of this.early.splice(0)) this.receive(signal);
    this.offerToUnconnected([...this.participants]);
  }

  receive(signal: MeetingSignal): void {
    if (this.closed || signal.payload?.meeting_id !== this.options.meetingId) return;
    const from = signal.payload.from_pk;
    if (!from || from === this.options.myKey) return;
    if (!this.started) {
      this.early.push(signal);
    } else if (!this.participants.has(from)) {
      if (this.held.length >= HELD_LIMIT) return;
      const entry: HeldSignal = {
        from,
        signal,
        timer: setTimeout(() => this.forget(entry), UNLISTED_HOLD_MS),
      };
      this.held.push(entry);
    } else {
      this.handle(signal);
    }
  }

  // In every link that sends video; links opened later carry the camera.
  async replaceVideoTrack(track: MediaStreamTrack): Promise<void> {
    await Promise.all([...this.connections.values()].map((connection) => connection.link.replaceVideoTrack(track).catch(ignore)));
  }

  close(): void {
    this.closed = true;
    for (const entry of this.held.splice(0)) clearTimeout(entry.timer);
    this.early.length = 0;
    for (const connection of this.connections.values()) connection.link.close();
    this.connections.clear();
  }

  private forget(entry: HeldSignal): void {
    const index = this.held.indexOf(entry);
    if (index >= 0) this.held.splice(index, 1);
  }

  private handle(signal: MeetingSignal): void {
    const from = signal.payload.from_pk as string;
    const data = signal.payload.data;
    switch (signal.type) {
      case 'org_meeting_offer':
        void this.answerOffer(from, data as SessionDescription).catch(ignore);
        break;
      case 'org_meeting_answer': {
        const connection = this.connections.get(from);
        if (!connection) break;
        connection.offerOutstanding = false;
        void connection.link.acceptAnswer(data as SessionDescription).catch(ignore);
        break;
      }
      case 'org_meeting_ice':
        void this.connections
          .get(from)
          ?.link.addRemoteCandidate(data as IceCandidateJson)
          .catch(ignore);
        break;
    }
  }

  // Crossing offers: the side with the smaller key yields and answers on a
  // fresh link in place of the one that holds its own offer; the other ignores
  // the offer and waits for the answer. Yielding does not roll the offer back:
  // Chromium, rolling back an offer set a moment before, can leave the link
  // without a single local candidate for its answer, and the pair never connects.
  private async answerOffer(from: string, offer: SessionDescription): Promise<void> {
    const polite = this.options.myKey < from;
    if (this.connections.get(from)?.offerOutstanding && polite) this.drop(from);
    const { link } = this.connections.get(from) ?? this.open(from);
    const answer = await link.acceptOffer(offer, { polite });
    if (!answer || this.connections.get(from)?.link !== link) return;
    await this.options.send('answer', from, answer);
  }

  // One participant after another, each offer sent before the next is made.
  private offerToUnconnected(keys: readonly string[]): void {
    this.offering = this.offering.then(async () => {
      for (const key of keys) {
        if (this.closed) return;
        if (key === this.options.myKey || this.connections.has(key) || !this.participants.has(key)) continue;
        const connection = this.open(key);
        connection.offerOutstanding = true;
        const { link } = connection;
        try {
          const offer = await link.createOffer();
          if (this.connections.get(key)?.link === link) await this.options.send('offer', key, offer);
        } catch {
          // The link stays; the participant's own offer may still build it.
        }
      }
    });
  }

  private open(key: string): Connection {
    const link = this.options.engine.createPeerLink(this.options.iceServers, {
      onLocalCandidate: (candidate) => void this.options.send('ice', key, candidate).catch(ignore),
      onRemoteStream: (stream) => {
        const connection = this.connections.get(key);
        if (connection?.link !== link) return;
        connection.stream = stream;
        this.report();
      },
      onStateChange: (state) => {
        if ((state === 'failed' || state === 'closed') && this.connections.get(key)?.link === link) {
          this.connections.delete(key);
          link.close();
          this.report();
        }
      },
    });
    if (this.local) link.addLocalStream(this.local);
    const connection: Connection = { link, stream: null, offerOutstanding: false };
    this.connections.set(key, connection);
    return connection;
  }

  private drop(key: string): void {
    const connection = this.connections.get(key);
    if (!connection) return;
    this.connections.delete(key);
    connection.link.close();
    this.report();
  }

  private report(): void {
    if (this.closed) return;
    const streams = new Map<string, MediaStream>();
    for (const [key, connection] of this.connections) if (connection.stream) streams.set(key, connection.stream);
    this.options.onStreams(streams);
  }
}
