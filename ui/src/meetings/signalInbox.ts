// Holds a meeting's signals from the moment the meeting is opened until its
// window takes them: the window's code loads on demand, and an offer lost
// meanwhile would leave a pair of participants waiting for each other.
export const INBOX_LIMIT = 1000;

export class SignalInbox<T> {
  private readonly waiting: T[] = [];
  private handler: ((signal: T) => void) | null = null;

  push(signal: T): void {
    if (this.handler) this.handler(signal);
    else if (this.waiting.length < INBOX_LIMIT) this.waiting.push(signal);
  }

  // What waited, in arrival order, then every later signal, until the
  // returned function is called.
  take(handler: (signal: T) => void): () => void {
    this.handler = handler;
    for (const signal of this.waiting.splice(0)) handler(signal);
    return () => {
      if (this.handler === handler) this.handler = null;
    };
  }
}

// Signals that came while no meeting window was open, each for HELD_MS: the
// window that opens next takes those of its meeting, and the rest go.
export const HELD_MS = 5000;

export class HeldSignals<T> {
  private held: Array<{ signal: T; at: number }> = [];

  constructor(private readonly now: () => number = Date.now) {}

  hold(signal: T): void {
    this.dropStale();
    if (this.held.length < INBOX_LIMIT) this.held.push({ signal, at: this.now() });
  }

  // In arrival order; nothing stays held afterwards.
  take(wanted: (signal: T) => boolean): T[] {
    this.dropStale();
    const taken = this.held.map((entry) => entry.signal).filter(wanted);
    this.held = [];
    return taken;
  }

  private dropStale(): void {
    const oldest = this.now() - HELD_MS;
    this.held = this.held.filter((entry) => entry.at >= oldest);
  }
}
