// A message's text as the user reads it, without the markers of its markup: the
// one-line previews of lists and toasts cannot show bold or code.
import { readMarkup, type MarkupLine } from './scanner';

const OWN_PREVIEW_PREFIX = 'Вы: ';

const plainLine = (line: MarkupLine) => (line.kind === 'blank' ? '' : line.runs.map((run) => run.text).join(''));

export function plainText(text: string): string {
  return readMarkup(text)
    .map((piece) => (piece.kind === 'fence' ? piece.code : piece.lines.map(plainLine).join('\n')))
    .join('');
}

// A preview as the native side writes it: the user's own texts begin with "Вы: ".
export function plainPreview(preview: string): string {
  if (preview.startsWith(OWN_PREVIEW_PREFIX)) return OWN_PREVIEW_PREFIX + plainText(preview.slice(OWN_PREVIEW_PREFIX.length));
  return plainText(preview);
}
