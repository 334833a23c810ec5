import { describe, expect, it } from 'vitest';
import { pinnedText } from './PinnedBar';

describe('the pinned bar’s text', () => {
  const texts = { 5: '**новый** текст', 6: '' };
  it.each([
    { pin: { messageId: 5, text: 'старый текст', senderKey: 'k' }, shown: 'новый текст' },
    { pin: { messageId: 6, text: '`код` до правки', senderKey: 'k' }, shown: 'код до правки' },
    { pin: { messageId: 9, text: '~~старый~~ текст', senderKey: 'k' }, shown: 'старый текст' },
    { pin: { messageId: null, text: '> из рамки', senderKey: 'k' }, shown: 'из рамки' },
    { pin: { messageId: null, text: '', senderKey: 'k' }, shown: '' },
  ])('$pin.text pinned, with the message now $pin.messageId, reads "$shown"', ({ pin, shown }) =>
    expect(pinnedText(pin, texts)).toBe(shown),
  );
});
