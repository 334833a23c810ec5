import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StoredMessage } from '../native/records';
import { message } from '../test/fixtures';
import { MessageBubble } from './MessageBubble';

afterEach(cleanup);

const record = (fields: object) => JSON.stringify({ file_name: 'a.bin', mime_type: 'application/pdf', data: 'AAAA', ...fields });

function bubble(fields: Partial<StoredMessage>, text: string, isMine = false, replyQuote: string | null = null) {
  const { container } = render(
    <MessageBubble
      message={message(1, fields)}
      isMine={isMine}
      text={text}
      reactions={[]}
      ownKey="me"
      edit={null}
      onContextMenu={() => {}}
      onToggleReaction={() => {}}
      pickerOpen={false}
      onTogglePicker={() => {}}
      replyQuote={replyQuote}
      replySender={null}
    />,
  );
  return container;
}

describe('message bubble kinds', () => {
  const cases: Array<[string, Partial<StoredMessage>, string, (c: HTMLElement) => void]> = [
    [
      'a file message with a store placeholder shows the placeholder',
      { content_type: 'file' },
      '[не удалось расшифровать]',
      (c) => {
        expect(c.querySelector('.bubble-text')?.textContent).toBe('[не удалось расшифровать]');
      },
    ],
    [
      'a voice note sent as a file plays',
      { content_type: 'file' },
      record({ mime_type: 'audio/webm', file_name: 'voice_1.webm' }),
      (c) => {
        expect(c.querySelector('audio')?.getAttribute('src')).toBe('data:audio/webm;base64,AAAA');
      },
    ],
    [
      'an image without data is a download link to #',
      { content_type: 'image' },
      record({ mime_type: 'image/png', data: '', file_name: 'p.png' }),
      (c) => {
        const link = c.querySelector('a') as HTMLAnchorElement;
        expect(link.getAttribute('href')).toBe('#');
        expect(link.textContent).toContain('p.png');
      },
    ],
    [
      'an image with data is a picture',
      { content_type: 'image' },
      record({ mime_type: 'image/png', file_name: 'p.png' }),
      (c) => {
        expect(c.querySelector('img')?.getAttribute('src')).toBe('data:image/png;base64,AAAA');
        expect(c.querySelector('img')?.getAttribute('alt')).toBe('p.png');
      },
    ],
    [
      'a peer file downloads under a safe name and type',
      { content_type: 'file' },
      record({ file_name: '../../.profile', mime_type: 'text/html;x="<b>"' }),
      (c) => {
        const link = c.querySelector('a') as HTMLAnchorElement;
        expect(link.getAttribute('download')).toBe('profile');
        expect(link.getAttribute('href')).toBe('data:text/html;base64,AAAA');
      },
    ],
    [
      'a malformed type falls back to octet-stream',
      { content_type: 'file' },
      record({ mime_type: 'image png' }),
      (c) => {
        expect(c.querySelector('a')?.getAttribute('href')).toBe('data:application/octet-stream;base64,AAAA');
      },
    ],
    [
      'a deleted sticker is a faded text bubble without the picture',
      { content_type: 'sticker', is_deleted: 1 },
      '[Сообщение удалено]',
      (c) => {
        expect(c.querySelector('img')).toBeNull();
        expect(c.querySelector('.chat-bubble')?.classList.contains('deleted')).toBe(true);
        expect(c.querySelector('.bubble-text')?.textContent).toBe('[Сообщение удалено]');
      },
    ],
    [
      'an unknown text is still being decrypted',
      {},
      '',
      (c) => {
        expect(c.querySelector('.bubble-text')?.textContent).toBe('расшифровка...');
      },
    ],
    [
      'an edited text carries its mark',
      { edited_at: 5 },
      'текст',
      (c) => {
        expect(c.querySelector('.bubble-meta')?.textContent).toContain('изм.');
      },
    ],
  ];
  for (const [name, fields, text, check] of cases) it(name, () => check(bubble(fields, text)));

  it.each([
    ['a received sticker of the store shows its picture', 'https://store.example/st.webp', false, true],
    ['a received sticker from another host is only its address', 'https://tracker.example/st.webp', false, false],
    ['an own sticker shows its picture', 'https://tracker.example/st.webp', true, true],
  ])('%s', (_name, address, isMine, shown) => {
    vi.stubEnv('VITE_LUMORA_STORE_ORIGIN', 'https://store.example');
    const c = bubble({ content_type: 'sticker' }, address, isMine);
    vi.unstubAllEnvs();
    expect(c.querySelector('img[alt="sticker"]')?.getAttribute('src')).toBe(shown ? address : undefined);
    expect(c.querySelector('.sticker-placeholder')?.textContent?.includes(address) ?? false).toBe(!shown);
  });

  it.each([
    ['a sticker that came unsealed', { content_type: 'sticker', sealed: false }, true],
    ['a poll that came unsealed', { content_type: 'poll', sealed: false }, true],
    ['a sealed text', { content_type: 'text', sealed: true }, false],
    ['a message the page made itself', { content_type: 'text' }, false],
  ] as Array<[string, Partial<StoredMessage>, boolean]>)('%s is marked as such: %s', (_name, fields, marked) => {
    const mark = bubble(fields, 'x').querySelector('.chat-bubble .unsealed-mark');
    expect(mark?.textContent ?? null).toBe(marked ? 'через сервер, без шифрования' : null);
  });

  it('loads pictures of the own messages at once but not those of peers', () => {
    expect(bubble({}, 'https://t.example/a.png', true).querySelector('img')).not.toBeNull();
    expect(bubble({}, 'https://t.example/a.png', false).querySelector('img')).toBeNull();
  });

  it.each([
    ['**жирный** и `код`', 'жирный и код'],
    ['```\nconst x = 1;\n```', 'const x = 1;\n'],
    ['> цитата', 'цитата'],
    ['a'.repeat(100), 'a'.repeat(80)],
    ['ё'.repeat(79) + '😀😀', 'ё'.repeat(79) + '😀'],
  ])('quotes %j as its plain text, up to 80 characters', (quote, shown) => {
    const quoted = bubble({ reply_to: 7 }, 'ответ', false, quote).querySelector('.reply-quote-text');
    expect(quoted?.textContent).toBe(shown);
  });
});
