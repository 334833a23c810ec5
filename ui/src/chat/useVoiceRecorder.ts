// Voice notes: recorded in the first format the web view supports and sent as a
// file message. A note that cannot be sent is kept for another try.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sendFile } from '../native/commands';
import { readAsBase64 } from './attachments';
import { recordedFormat, requestedVoiceType } from './voiceFormat';

export const NO_MICROPHONE_ALERT = 'Нет доступа к микрофону';
const MIN_VOICE_BYTES = 100;

export interface PendingVoiceNote {
  peerKey: string;
  fileName: string;
  mimeType: string;
  dataBase64: string;
  error: string;
}

interface Recording {
  recorder: MediaRecorder;
  stream: MediaStream;
  chunks: Blob[];
  requested: string | undefined;
  peerKey: string;
}

export interface VoiceRecorderOptions {
  alert(text: string): void;
  onSent(peerKey: string): void;
}

export function useVoiceRecorder({ alert, onSent }: VoiceRecorderOptions) {
  const [recording, setRecording] = useState(false);
  const [seconds, setSeconds] = useState(0);
  const [pending, setPending] = useState<PendingVoiceNote | null>(null);
  const current = useRef<Recording | null>(null);
  const askingMicrophone = useRef(false);
  const mounted = useRef(true);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const callbacks = useRef({ alert, onSent });
  callbacks.current = { alert, onSent };

  const send = useCallback(async (note: Omit<PendingVoiceNote, 'error'>) => {
    try {
      await sendFile({
        recipientPk: note.peerKey,
        fileName: note.fileName,
        mimeType: note.mimeType,
        dataBase64: note.dataBase64,
      });
      setPending(null);
      callbacks.current.onSent(note.peerKey);
    } catch (error) {
      setPending({ ...note, error: String(error) });
    }
  }, []);

  const finish = useCallback(
    async (done: Recording) => {
      for (const track of done.stream.getTracks()) track.stop();
      const format = recordedFormat(done.recorder.mimeType, done.requested);
      if (!format) return;
      const blob = new Blob(done.chunks, { type: format.mimeType });
      if (blob.size < MIN_VOICE_BYTES) return;
      const dataBase64 = await readAsBase64(blob);
      await send({
        peerKey: done.peerKey,
        fileName: `voice_${Date.now()}.${format.extension}`,
        mimeType: format.mimeType,
        dataBase64,
      });
    },
    [send],
  );

  const stop = useCallback(() => {
    clearInterval(timer.current);
    setRecording(false);
    setSeconds(0);
    const active = current.current;
    current.current = null;
    if (active && active.recorder.state !== 'inactive') active.recorder.stop();
  }, []);

  const start = useCallback(
    async (peerKey: string) => {
      // A second press while the microphone is asked for would start a recorder nobody can stop.
      if (askingMicrophone.current) return;
      askingMicrophone.current = true;
      let stream: MediaStream;
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      } catch {
        callbacks.current.alert(NO_MICROPHONE_ALERT);
        return;
      } finally {
        askingMicrophone.current = false;
      }
      if (!mounted.current) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      const requested = requestedVoiceType((type) => MediaRecorder.isTypeSupported(type));
      let recorder: MediaRecorder;
      try {
        recorder = new MediaRecorder(stream, requested ? { mimeType: requested } : undefined);
      } catch {
        // A web view without an audio encoder: the microphone is let go again.
        for (const track of stream.getTracks()) track.stop();
        callbacks.current.alert(NO_MICROPHONE_ALERT);
        return;
      }
      const session: Recording = { recorder, stream, chunks: [], requested, peerKey };
      recorder.ondataavailable = (event) => {
        if (event.data.size > 0) session.chunks.push(event.data);
      };
      recorder.onstop = () => void finish(session);
      recorder.start(200);
      current.current = session;
      setRecording(true);
      setSeconds(0);
      timer.current = setInterval(() => setSeconds((value) => value + 1), 1000);
    },
    [finish],
  );

  // A recording still running when the view closes is finished and sent.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      stop();
    };
  }, [stop]);

  return {
    recording,
    seconds,
    pending,
    // Stopping needs no peer; a recording starts only for one.
    toggle: (peerKey: string | null) => {
      if (recording) stop();
      else if (peerKey) void start(peerKey);
    },
    retry: () => pending && void send(pending),
    discard: () => setPending(null),
  };
}
