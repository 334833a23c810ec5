// A video of the native engine (the peer's, or the user's own camera or screen)
// as a canvas the views show: each picture is fetched from the application's
// scheme as one JPEG and drawn into the canvas. The native side answers a
// picture request with the next frame, so asking again once the last one is
// drawn paces the page at the frame rate without polling, and the frames stay
// native until the web view draws them. The canvas's captured track stands in
// the stream's track lists; WebKitGTK's video element shows only the first
// frames of such a track, so the views show the canvas itself (StreamVideo).
export interface VideoSurfaces {
  newStream(): MediaStream;
  // A canvas and the live track of what is drawn into it.
  newCanvas(): { canvas: HTMLCanvasElement; track: MediaStreamTrack };
  newImage(): HTMLImageElement;
}

export const pageSurfaces: VideoSurfaces = {
  newStream: () => new MediaStream(),
  newCanvas: () => {
    const canvas = document.createElement('canvas');
    return { canvas, track: canvas.captureStream().getVideoTracks()[0] };
  },
  newImage: () => new Image(),
};

export interface DrawnVideo {
  track: MediaStreamTrack;
  canvas: HTMLCanvasElement;
  stop(): void;
}

// The canvas a stream's picture is drawn into, by stream.
const drawnPictures = new WeakMap<MediaStream, HTMLCanvasElement>();

export function showDrawnPicture(stream: MediaStream, canvas: HTMLCanvasElement): void {
  drawnPictures.set(stream, canvas);
}

// The canvas to show in place of a video element; null for a stream that plays in one.
export function drawnPictureOf(stream: MediaStream): HTMLCanvasElement | null {
  return drawnPictures.get(stream) ?? null;
}

// Draws the pictures served at `streamUrl` into the canvas, each asked for once
// the last is drawn, until the returned stop() or until a request fails (the
// native picture ended), which calls `ended`.
export function drawPictures(
  surfaces: VideoSurfaces,
  canvas: HTMLCanvasElement,
  streamUrl: string,
  ended: () => void,
): () => void {
  const context = canvas.getContext('2d');
  const image = surfaces.newImage();
  let frame = 0;
  const next = () => {
    frame += 1;
    // A new address each time, so no cache answers for the native side.
    image.src = `${streamUrl}?frame=${frame}`;
  };
  const stop = () => {
    image.onload = null;
    image.onerror = null;
    image.removeAttribute('src');
  };
  image.onload = () => {
    if (canvas.width !== image.naturalWidth || canvas.height !== image.naturalHeight) {
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
    }
    context?.drawImage(image, 0, 0);
    next();
  };
  image.onerror = () => {
    stop();
    ended();
  };
  next();
  return stop;
}

// `streamUrl` is the track's address (lumora://localhost/media/<peer>/<track>);
// the drawing ends when the native track does (the request fails) or on stop().
export function drawRemoteVideo(surfaces: VideoSurfaces, streamUrl: string): DrawnVideo {
  const { canvas, track } = surfaces.newCanvas();
  const stopDrawing = drawPictures(surfaces, canvas, streamUrl, () => track.stop());
  return {
    track,
    canvas,
    stop: () => {
      stopDrawing();
      track.stop();
    },
  };
}
