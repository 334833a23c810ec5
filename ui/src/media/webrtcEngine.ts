// The media engine of browsers that have the standard WebRTC API.
import type { SessionDescription } from '../native/records';
import type { IceCandidateJson, IceServer, MediaEngine, PeerLink, PeerLinkHandlers } from './mediaEngine';

const asDescription = (description: RTCSessionDescriptionInit | null): SessionDescription => ({
  type: description?.type ?? '',
  sdp: description?.sdp ?? '',
});

// Only the two members a description is made of: signed signals carry more.
const asInit = (description: SessionDescription): RTCSessionDescriptionInit => ({
  type: description.type as RTCSdpType,
  sdp: description.sdp,
});

class WebRtcPeerLink implements PeerLink {
  private readonly connection: RTCPeerConnection;
  private readonly waitingCandidates: IceCandidateJson[] = [];
  private remoteStream: MediaStream | null = null;
  private turn: Promise<unknown> = Promise.resolve();

  constructor(iceServers: readonly IceServer[], handlers: PeerLinkHandlers) {
    this.connection = new RTCPeerConnection({ iceServers: iceServers.map((server) => ({ urls: server.urls })) });
    this.connection.onicecandidate = (event) => {
      if (event.candidate) handlers.onLocalCandidate(event.candidate.toJSON() as IceCandidateJson);
    };
    // Every track of the peer joins its one stream, whatever streams its
    // description names: the native engine at times names none for its video,
    // and a track of a stream but the first would never play.
    this.connection.ontrack = (event) => {
      if (this.remoteStream) {
        if (!this.remoteStream.getTrackById(event.track.id)) this.remoteStream.addTrack(event.track);
        return;
      }
      this.remoteStream = event.streams[0] ?? new MediaStream([event.track]);
      handlers.onRemoteStream(this.remoteStream);
    };
    this.connection.onconnectionstatechange = () => handlers.onStateChange?.(this.connection.connectionState);
  }

  addLocalStream(stream: MediaStream): void {
    for (const track of stream.getTracks()) this.connection.addTrack(track, stream);
  }

  createOffer(): Promise<SessionDescription> {
    return this.inTurn(async () => {
      await this.connection.setLocalDescription(await this.connection.createOffer());
      return asDescription(this.connection.localDescription);
    });
  }

  acceptOffer(offer: SessionDescription, { polite }: { polite: boolean }): Promise<SessionDescription | null> {
    return this.inTurn(async () => {
      if (this.connection.signalingState === 'have-local-offer') {
        if (!polite) return null;
        await this.connection.setLocalDescription({ type: 'rollback' });
      }
      await this.connection.setRemoteDescription(asInit(offer));
      await this.addWaitingCandidates();
      await this.connection.setLocalDescription(await this.connection.createAnswer());
      return asDescription(this.connection.localDescription);
    });
  }

  acceptAnswer(answer: SessionDescription): Promise<void> {
    return this.inTurn(async () => {
      await this.connection.setRemoteDescription(asInit(answer));
      await this.addWaitingCandidates();
    });
  }

  addRemoteCandidate(candidate: IceCandidateJson): Promise<void> {
    return this.inTurn(async () => {
      if (!this.connection.remoteDescription) this.waitingCandidates.push(candidate);
      else await this.connection.addIceCandidate(candidate as RTCIceCandidateInit);
    });
  }

  async replaceVideoTrack(track: MediaStreamTrack): Promise<void> {
    const sender = this.connection.getSenders().find((candidate) => candidate.track?.kind === 'video');
    if (sender) await sender.replaceTrack(track);
  }

  // Runs after every operation asked for before it, failed ones included.
  private inTurn<T>(operation: () => Promise<T>): Promise<T> {
    const result = this.turn.then(operation);
    this.turn = result.catch(() => {});
    return result;
  }

  close(): void {
    this.waitingCandidates.length = 0;
    this.connection.close();
  }

  // In arrival order; one that does not apply is dropped, as a late one would be.
  private async addWaitingCandidates(): Promise<void> {
    const waiting = this.waitingCandidates.splice(0);
    for (const candidate of waiting) {
      await this.connection.addIceCandidate(candidate as RTCIceCandidateInit).catch(() => {});
    }
  }
}

export const webRtcEngine: MediaEngine = {
  captureUserMedia: (request) => navigator.mediaDevices.getUserMedia(request),
  captureScreen: () => navigator.mediaDevices.getDisplayMedia({ video: true, audio: false }),
  createPeerLink: (iceServers, handlers) => new WebRtcPeerLink(iceServers, handlers),
};
