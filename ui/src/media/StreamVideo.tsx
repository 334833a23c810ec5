// Plays a stream as its engine renders it: a stream whose picture the page
// draws itself (the native engine's) shows that canvas in place of the video
// element, with the element's class; any other plays in a video element
// (srcObject cannot be set as an attribute).
import { useEffect, useRef } from 'react';
import { drawnPictureOf } from './remoteVideo';
import './streamVideo.css';

export function StreamVideo({ stream, className, muted }: { stream: MediaStream | null; className: string; muted: boolean }) {
  const canvas = stream ? drawnPictureOf(stream) : null;
  const host = useRef<HTMLDivElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (video.current) video.current.srcObject = stream;
  }, [stream]);
  useEffect(() => {
    const place = host.current;
    if (!canvas || !place) return;
    canvas.className = className;
    place.append(canvas);
    return () => canvas.remove();
  }, [canvas, className]);
  if (canvas) return <div ref={host} className="stream-picture" />;
  return <video ref={video} className={className} autoPlay playsInline muted={muted} />;
}
