// A message's text as the user reads it, without the markers of its markup: the
// one-line previews of lists and toasts cannot show bold or code.
import { EMPHASIS, emphasisInner, FENCE, headingOf, INLINE_CODE, LIST_ITEM, QUOTE_PREFIX } from './patterns';

const OWN_PREVIEW_PREFIX = 'Вы: ';

const withoutEmphasis = (text: string) => text.replace(EMPHASIS, emphasisInner);

// Code keeps its characters; only the text around it loses emphasis markers.
function plainInline(text: string): string {
  let plain = '';
  let last = 0;
  for (const code of text.matchAll(INLINE_CODE)) {
    const start = code.index ?? 0;
    plain += withoutEmphasis(text.slice(last, start)) + code[0].slice(1, -1);
    last = start + code[0].length;
  }
  return plain + withoutEmphasis(text.slice(last));
}

function plainLine(line: string): string {
  const heading = headingOf(line);
  if (heading) return plainInline(line.slice(heading.prefix.length));
  if (line.startsWith(QUOTE_PREFIX)) return plainInline(line.slice(QUOTE_PREFIX.length));
  const item = LIST_ITEM.exec(line);
  if (item) return plainInline(item[2]);
  return plainInline(line);
}

export function plainText(text: string): string {
  const pieces: string[] = [];
  let last = 0;
  for (const fence of text.matchAll(FENCE)) {
    const start = fence.index ?? 0;
    pieces.push(text.slice(last, start).split('\n').map(plainLine).join('\n'), fence[2]);
    last = start + fence[0].length;
  }
  pieces.push(text.slice(last).split('\n').map(plainLine).join('\n'));
  return pieces.join('');
}

// A preview as the native side writes it: the user's own texts begin with "Вы: ".
export function plainPreview(preview: string): string {
  if (preview.startsWith(OWN_PREVIEW_PREFIX)) return OWN_PREVIEW_PREFIX + plainText(preview.slice(OWN_PREVIEW_PREFIX.length));
  return plainText(preview);
}
