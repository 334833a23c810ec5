import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { showDrawnPicture } from './remoteVideo';
import { StreamVideo } from './StreamVideo';

afterEach(cleanup);

const stream = () => ({ getTracks: () => [] }) as unknown as MediaStream;

describe('StreamVideo', () => {
  it('shows the canvas a stream’s picture is drawn into, with the element’s class, until it goes', () => {
    const drawn = stream();
    const canvas = document.createElement('canvas');
    showDrawnPicture(drawn, canvas);
    const { container, unmount } = render(<StreamVideo stream={drawn} className="call-remote-video" muted={false} />);
    expect(container.querySelector('.call-remote-video')).toBe(canvas);
    expect(container.querySelector('video')).toBeNull();
    unmount();
    expect(canvas.isConnected).toBe(false);
  });

  it('plays any other stream, or none, in a video element', () => {
    const played = stream();
    const { container, rerender } = render(<StreamVideo stream={played} className="meeting-tile-video" muted />);
    const video = container.querySelector('video.meeting-tile-video') as HTMLVideoElement;
    expect(video.srcObject).toBe(played);
    expect(video.muted).toBe(true);
    rerender(<StreamVideo stream={null} className="meeting-tile-video" muted />);
    expect(video.srcObject).toBeNull();
    expect(container.querySelector('canvas')).toBeNull();
  });
});
