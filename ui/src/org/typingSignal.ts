// The composer's typing signal: true at the first key and again every 3 s while
// typing goes on (the peer drops a line 4 s after the last signal it heard),
// false 3 s after the last key or as soon as the text is empty or sent.
export const TYPING_IDLE_MS = 3000;
export const TYPING_REPEAT_MS = 3000;

export class TypingSignal {
  private idleTimer: ReturnType<typeof setTimeout> | undefined;
  private lastTrueAt = 0;

  constructor(
    private readonly send: (isTyping: boolean) => void,
    private readonly now: () => number = Date.now,
  ) {}

  // On every change of the composer's text.
  changed(text: string): void {
    if (!text.trim()) return this.stop();
    const running = this.idleTimer !== undefined;
    if (!running || this.now() - this.lastTrueAt >= TYPING_REPEAT_MS) {
      this.lastTrueAt = this.now();
      this.send(true);
    }
    clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => {
      this.idleTimer = undefined;
      this.send(false);
    }, TYPING_IDLE_MS);
  }

  // When the text is sent or emptied: a running signal ends at once.
  stop(): void {
    if (this.idleTimer === undefined) return;
    clearTimeout(this.idleTimer);
    this.idleTimer = undefined;
    this.send(false);
  }
}
