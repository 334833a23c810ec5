// The light markup of messages and posts, read by the renderer of bubbles and by
// the plain form of list previews and toasts alike.
export const FENCE = /```([^\n]*)\n?([\s\S]*?)```/g;
export const INLINE_CODE = /`[^`]+`/g;
export const EMPHASIS = /~~[^~]+~~|\*\*[^*]+\*\*|\*[^*]+\*/g;
export const HEADINGS = [
  { prefix: '### ', level: 3, size: '1em' },
  { prefix: '## ', level: 2, size: '1.05em' },
  { prefix: '# ', level: 1, size: '1.1em' },
] as const;
export const QUOTE_PREFIX = '> ';
export const LIST_ITEM = /^(?:[-*+]|(\d+)\.) (.+)$/;

export function headingOf(line: string) {
  return HEADINGS.find((heading) => line.startsWith(heading.prefix) && line.length > heading.prefix.length);
}

// The inner text of an emphasis run: its markers off.
export const emphasisInner = (run: string) =>
  run.startsWith('~~') || run.startsWith('**') ? run.slice(2, -2) : run.slice(1, -1);
