// One call between the user and a contact: its media, its peer link, the
// signals of both directions and its phases. The overlay only draws it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Unlisten } from '../bridge/ipc';
import { CALL_ICE_SERVERS } from '../media/iceServers';
import { currentMediaEngine, NO_ENGINE_TEXT } from '../media/currentEngine';
import {
  CAPTURE_UNAVAILABLE_TEXT,
  setTracksEnabled,
  stopStream,
  type IceCandidateJson,
  type PeerLink,
} from '../media/mediaEngine';
import { sendCallAnswer, sendCallHangup, sendCallIce, sendCallInvite } from '../native/commands';
import { listenNative } from '../native/events';
import type { SignedDescription } from '../native/records';
import type { CallOutcome } from '../viewSlots/shellViews';
import { REFUSED_TEXT, signatureVerdict, UNSIGNED_WARNING } from './callSignature';
import { takeHeldCandidates } from './heldCallCandidates';

export type CallPhase = 'incoming' | 'outgoing' | 'active' | 'ended';

export interface CallRequest {
  peerKey: string;
  video: boolean;
  // The caller's offer and its verdict, for an incoming call.
  incoming?: { offer: SignedDescription | undefined; verdict: string | undefined };
  onEnd(outcome: CallOutcome): void;
}

export interface CallSession {
  phase: CallPhase;
  elapsed: number;
  muted: boolean;
  cameraOff: boolean;
  error: string | null;
  // How the call ended; one that was never answered says why in its status line.
  outcome: CallOutcome;
  // Shown while the peer's description is used without a signature.
  warning: string | null;
  localStream: MediaStream | null;
  remoteStream: MediaStream | null;
  accept(): void;
  decline(): void;
  hangUp(): void;
  toggleMicrophone(): void;
  toggleCamera(): void;
}

const HANG_UP_DELAY_MS = 1500;
// An unanswered call ends after a minute on both sides: the caller's as
// unanswered, the callee's as missed (the caller's hang-up may be lost).
export const RING_TIMEOUT_MS = 60_000;
const DECLINE_DELAY_MS = 500;
const ignore = () => {};
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

// What one mounted call holds; released exactly once.
interface CallResources {
  link: PeerLink | null;
  local: MediaStream | null;
  remote: MediaStream | null;
  timer: ReturnType<typeof setInterval> | null;
  endTimer: ReturnType<typeof setTimeout> | null;
  ringTimer: ReturnType<typeof setTimeout> | null;
  // The user accepted, or the peer's answer came.
  answered: boolean;
  unlisteners: Unlisten[];
  // The caller's candidates that came before the user accepted.
  earlyCandidates: IceCandidateJson[];
  released: boolean;
}

const freshResources = (): CallResources => ({
  link: null,
  local: null,
  remote: null,
  timer: null,
  endTimer: null,
  ringTimer: null,
  answered: false,
  unlisteners: [],
  earlyCandidates: [],
  released: false,
});

function release(resources: CallResources): void {
  if (resources.released) return;
  resources.released = true;
  if (resources.timer) clearInterval(resources.timer);
  if (resources.ringTimer) clearTimeout(resources.ringTimer);
  stopStream(resources.local);
  stopStream(resources.remote);
  resources.link?.close();
  for (const unlisten of resources.unlisteners.splice(0)) unlisten();
}

export function useCallSession({ peerKey, video, incoming, onEnd }: CallRequest): CallSession {
  const [phase, setPhase] = useState<CallPhase>(incoming ? 'incoming' : 'outgoing');
  const [elapsed, setElapsed] = useState(0);
  const [muted, setMuted] = useState(false);
  const [cameraOff, setCameraOff] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<CallOutcome>('done');
  const [warning, setWarning] = useState<string | null>(null);
  const [localStream, setLocalStream] = useState<MediaStream | null>(null);
  const [remoteStream, setRemoteStream] = useState<MediaStream | null>(null);
  const resources = useRef<CallResources>(freshResources());
  const onEndRef = useRef(onEnd);
  onEndRef.current = onEnd;

  const startTimer = useCallback(() => {
    const r = resources.current;
    r.answered = true;
    if (r.ringTimer) clearTimeout(r.ringTimer);
    if (r.timer || r.released) return;
    setElapsed(0);
    r.timer = setInterval(() => setElapsed((seconds) => seconds + 1), 1000);
  }, []);

  const finish = useCallback((delayMs: number, ended: CallOutcome = 'done') => {
    const r = resources.current;
    setPhase('ended');
    setOutcome(ended);
    release(r);
    if (r.endTimer) clearTimeout(r.endTimer);
    r.endTimer = setTimeout(() => onEndRef.current(ended), delayMs);
  }, []);

  // A forged description ends the call at once; the peer is told.
  const refuse = useCallback(() => {
    setError(REFUSED_TEXT);
    setPhase('ended');
    release(resources.current);
    void sendCallHangup(peerKey, 'declined').catch(ignore);
  }, [peerKey]);

  // The link, then the user's media on it. False when the call goes no further.
  const prepareMedia = useCallback(async (): Promise<boolean> => {
    const r = resources.current;
    const engine = currentMediaEngine();
    if (!engine) {
      setError(NO_ENGINE_TEXT);
      return false;
    }
    const link = engine.createPeerLink(CALL_ICE_SERVERS, {
      onLocalCandidate: (candidate) => void sendCallIce(peerKey, candidate).catch(ignore),
      onRemoteStream: (stream) => {
        r.remote = stream;
        setRemoteStream(stream);
      },
    });
    r.link = link;
    for (const candidate of r.earlyCandidates.splice(0)) void link.addRemoteCandidate(candidate).catch(ignore);
    let stream: MediaStream;
    try {
      stream = await engine.captureUserMedia({ audio: true, video });
    } catch {
      setError(CAPTURE_UNAVAILABLE_TEXT);
      return false;
    }
    if (r.released) {
      stopStream(stream);
      return false;
    }
    r.local = stream;
    link.addLocalStream(stream);
    if (video) setLocalStream(stream);
    return true;
  }, [peerKey, video]);

  useEffect(() => {
    const r = freshResources();
    resources.current = r;
    const handlers = {
      'call-answer': ({ from_pk, data, verdict }: { from_pk: string; data: SignedDescription; verdict?: string }) => {
        if (from_pk !== peerKey || !r.link || r.released) return;
        const signature = signatureVerdict(verdict);
        if (signature === 'refused') return refuse();
        if (signature === 'unsigned') setWarning(UNSIGNED_WARNING);
        void r.link.acceptAnswer(data).catch(ignore);
        setPhase('active');
        startTimer();
      },
      'call-ice': ({ from_pk, data }: { from_pk: string; data: unknown }) => {
        if (from_pk !== peerKey || r.released) return;
        const candidate = data as IceCandidateJson;
        if (r.link) void r.link.addRemoteCandidate(candidate).catch(ignore);
        else r.earlyCandidates.push(candidate);
      },
      'call-hangup': ({ from_pk, reason }: { from_pk: string; reason?: string }) => {
        if (from_pk !== peerKey || r.released) return;
        if (r.answered) finish(HANG_UP_DELAY_MS);
        else if (incoming) finish(HANG_UP_DELAY_MS, 'missed');
        else finish(HANG_UP_DELAY_MS, reason === 'declined' ? 'declined' : 'done');
      },
    } as const;
    void (async () => {
      // One after another, each complete before the next is made.
      for (const [event, handler] of Object.entries(handlers)) {
        const unlisten = await listenNative(event as keyof typeof handlers, handler as never);
        if (r.released) {
          unlisten();
          return;
        }
        r.unlisteners.push(unlisten);
      }
    })();

    r.ringTimer = setTimeout(() => {
      if (r.answered || r.released) return;
      if (incoming) return finish(HANG_UP_DELAY_MS, 'missed');
      void sendCallHangup(peerKey, 'hangup').catch(ignore);
      finish(HANG_UP_DELAY_MS, 'unanswered');
    }, RING_TIMEOUT_MS);
    if (incoming) {
      r.earlyCandidates.push(...takeHeldCandidates(peerKey));
      const signature = signatureVerdict(incoming.verdict);
      if (signature === 'refused') refuse();
      else if (signature === 'unsigned') setWarning(UNSIGNED_WARNING);
    } else {
      void (async () => {
        try {
          if (!(await prepareMedia()) || !r.link) return;
          const offer = await r.link.createOffer();
          if (r.released) return;
          await sendCallInvite(peerKey, video ? 'video' : 'audio', offer);
        } catch (failure) {
          if (r.released) return;
          setError(`Ошибка звонка: ${messageOf(failure)}`);
          setPhase('ended');
        }
      })();
    }
    return () => {
      if (r.endTimer) clearTimeout(r.endTimer);
      release(r);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the call is fixed for the overlay's life: it starts once, on mount
  }, []);

  const hangUp = useCallback(() => {
    void sendCallHangup(peerKey, 'hangup').catch(ignore);
    finish(HANG_UP_DELAY_MS);
  }, [peerKey, finish]);

  const accept = useCallback(() => {
    void (async () => {
      const r = resources.current;
      if (!(await prepareMedia()) || !r.link) return;
      setPhase('active');
      startTimer();
      try {
        if (!incoming?.offer) throw new Error('no offer');
        const answer = await r.link.acceptOffer(incoming.offer, { polite: true });
        if (!answer) throw new Error('no answer');
        if (r.released) return;
        await sendCallAnswer(peerKey, answer);
      } catch (failure) {
        if (r.released) return;
        setError(`Ошибка ответа: ${messageOf(failure)}`);
        hangUp();
      }
    })();
  }, [incoming, peerKey, prepareMedia, startTimer, hangUp]);

  const decline = useCallback(() => {
    void sendCallHangup(peerKey, 'declined').catch(ignore);
    finish(DECLINE_DELAY_MS);
  }, [peerKey, finish]);

  const toggleMicrophone = () => {
    setTracksEnabled(resources.current.local, 'audio', muted);
    setMuted(!muted);
  };
  const toggleCamera = () => {
    setTracksEnabled(resources.current.local, 'video', cameraOff);
    setCameraOff(!cameraOff);
  };

  return {
    phase,
    elapsed,
    muted,
    cameraOff,
    error,
    outcome,
    warning,
    localStream,
    remoteStream,
    accept,
    decline,
    hangUp,
    toggleMicrophone,
    toggleCamera,
  };
}
