import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { LinkPreview } from '../native/records';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { LinkPreviewCard } from './LinkPreviewCard';
import { forgetPreviews } from './previewCache';

let bridge: FakeBridge;
const URL_A = 'https://a.example/page';
const flush = () => act(async () => settle(30));
const preview = (fields: Partial<LinkPreview> = {}): LinkPreview => ({
  url: URL_A,
  title: 'Заголовок',
  description: 'Описание',
  image: null,
  site_name: 'Сайт',
  ...fields,
});

beforeEach(() => {
  forgetPreviews();
  bridge = installFakeBridge().answer('fetch_link_preview', preview());
});

afterEach(cleanup);

describe('LinkPreviewCard', () => {
  it('fetches the card of an own message at once, as a link that opens outside', async () => {
    render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    const card = document.querySelector('a.link-preview-card') as HTMLAnchorElement;
    expect(card.getAttribute('href')).toBe(URL_A);
    expect(card.target).toBe('_blank');
    expect(card.rel).toBe('noopener noreferrer');
    expect(card.textContent).toBe('СайтЗаголовокОписание');
    expect(bridge.callsOf('fetch_link_preview')).toEqual([{ url: URL_A }]);
  });

  it('fetches the card of a received message only after the click', async () => {
    render(<LinkPreviewCard url={URL_A} isMine={false} />);
    await flush();
    expect(bridge.callsOf('fetch_link_preview')).toEqual([]);
    fireEvent.click(screen.getByText('Показать превью'));
    await flush();
    expect(screen.getByText('Заголовок')).toBeTruthy();
    expect(bridge.callsOf('fetch_link_preview')).toHaveLength(1);
  });

  it('asks once per address and window, a failure included', async () => {
    bridge.fail('fetch_link_preview', 'not html');
    const first = render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    first.unmount();
    render(<LinkPreviewCard url={URL_A} isMine />);
    render(<LinkPreviewCard url={URL_A} isMine={false} />);
    await flush();
    expect(bridge.callsOf('fetch_link_preview')).toHaveLength(1);
    expect(document.querySelector('.link-preview-card, .link-preview-ask')).toBeNull();
  });

  it('drops an answer that comes after the card is gone, so the next one asks again', async () => {
    const late = deferred<unknown>();
    bridge.answer('fetch_link_preview', () => late.promise);
    const first = render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    first.unmount();
    late.resolve(preview());
    await flush();
    bridge.answer('fetch_link_preview', preview());
    render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    expect(bridge.callsOf('fetch_link_preview')).toHaveLength(2);
  });

  it.each([
    ['an empty title and no description', { title: '', description: null }, false],
    ['a picture that is no data: URL', { image: 'https://tracker.example/p.png' }, true],
  ])('draws %s safely', async (_name, fields, card) => {
    bridge.answer('fetch_link_preview', preview(fields));
    render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    expect(document.querySelector('.link-preview-card') !== null).toBe(card);
    expect(document.querySelector('img')).toBeNull();
  });

  it('shows the fetched picture', async () => {
    bridge.answer('fetch_link_preview', preview({ image: 'data:image/png;base64,AAAA' }));
    render(<LinkPreviewCard url={URL_A} isMine />);
    await flush();
    expect(document.querySelector('img.link-preview-picture')?.getAttribute('src')).toBe('data:image/png;base64,AAAA');
  });
});
