import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreListing } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { contact } from '../test/fixtures';
import { pack, sticker } from '../test/shopFixtures';
import { createShopSlice } from './shopSlice';
import { StickerPicker } from './StickerPicker';
import { StorePage } from './StorePage';

let bridge: FakeBridge;
let store: AppStore;
const flush = () => act(async () => settle(30));
const listing = (fields: Partial<StoreListing>): StoreListing => ({
  sticker_packs: [],
  gifts: [],
  my_sticker_packs: [],
  ...fields,
});

beforeEach(() => {
  bridge = installFakeBridge().answer('server_status', { connected: false, authenticated: false });
  store = createAppStore([createShopSlice]);
});

afterEach(cleanup);

describe('loadMyStickers', () => {
  it.each([
    ['the active packs of the store', listing({ sticker_packs: [pack('A', { is_active: false }), pack('B')] }), ['B']],
    ['the own packs when the store lists none', listing({ my_sticker_packs: [pack('C')] }), ['C']],
    ['nothing for three empty lists', listing({}), []],
  ])('offers %s', async (_name, answer, offered) => {
    bridge.answer('server_get_store', answer);
    store.setState({ myStickers: [pack('old')] });
    await store.getState().loadMyStickers();
    expect(store.getState().myStickers.map((p) => p.id)).toEqual(offered);
    expect(bridge.callsOf('server_get_my_stickers')).toEqual([]);
  });

  it('falls back on the own packs, and keeps what it had when both fail', async () => {
    bridge.fail('server_get_store', 'Not connected to server').answer('server_get_my_stickers', [pack('D')]);
    await store.getState().loadMyStickers();
    expect(store.getState().myStickers.map((p) => p.id)).toEqual(['D']);
    bridge.fail('server_get_my_stickers', 'Not connected to server');
    await store.getState().loadMyStickers();
    expect(store.getState().myStickers.map((p) => p.id)).toEqual(['D']);
  });

  it('loads when the service connects, and at start when it already is', async () => {
    bridge.answer('server_get_store', listing({ sticker_packs: [pack('B')] }));
    store.getState().setServerConnected(true);
    await settle();
    expect(bridge.callsOf('server_get_store')).toHaveLength(1);

    bridge.answer('server_status', { connected: true, authenticated: true });
    const popOut = createAppStore([createShopSlice]);
    await settle(30);
    expect(bridge.callsOf('server_get_store')).toHaveLength(2);
    expect(popOut.getState().myStickers.map((p) => p.id)).toEqual(['B']);
  });
});

describe('StickerPicker', () => {
  const mount = () => {
    const onChoose = vi.fn();
    const onClose = vi.fn();
    render(
      <StoreProvider store={store}>
        <StickerPicker onChoose={onChoose} onClose={onClose} />
      </StoreProvider>,
    );
    return { onChoose, onClose };
  };

  it('shows the first pack’s stickers in their order and hands over the chosen one', () => {
    const stickers = [sticker('s3', 3), sticker('s1', 1), sticker('s2', 2)];
    store.setState({ myStickers: [pack('p1', { stickers }), pack('p2', { cover_url: '', name: 'Космос' })] });
    const { onChoose, onClose } = mount();
    expect([...document.querySelectorAll('[data-sticker]')].map((cell) => cell.getAttribute('data-sticker'))).toEqual([
      's1',
      's2',
      's3',
    ]);
    expect(screen.getByTitle('Космос').textContent).toBe('Кос');
    fireEvent.click(document.querySelector('[data-sticker=s2]') as Element);
    expect(onChoose).toHaveBeenCalledWith(stickers[2]);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('without packs only closes from "Перейдите в Магазин"', () => {
    const { onChoose, onClose } = mount();
    fireEvent.click(screen.getByText('Перейдите в Магазин'));
    expect(onClose).toHaveBeenCalledOnce();
    expect(onChoose).not.toHaveBeenCalled();
  });
});

describe('StorePage', () => {
  const mount = () =>
    render(
      <StoreProvider store={store}>
        <StorePage onClose={() => {}} />
      </StoreProvider>,
    );

  it('says so without a connection', () => {
    mount();
    expect(screen.getByText('Нет подключения к серверу')).toBeTruthy();
  });

  it('buys a pack and then offers its stickers', async () => {
    let owned = false;
    bridge
      .answer('server_get_store', () =>
        listing({
          sticker_packs: [pack('free', { is_free: true, price: 0 }), pack('paid', { is_purchased: owned })],
        }),
      )
      .answer('server_buy', () => {
        owned = true;
        return { id: 'pay-1', status: 'completed', amount: 40, currency: 'RUB', type: 'sticker_pack', item_id: 'paid' };
      });
    store.getState().setServerConnected(true);
    mount();
    await flush();
    expect(screen.getByText('Получить')).toBeTruthy();
    fireEvent.click(screen.getByText('40 ₽'));
    await flush();
    expect(bridge.callsOf('server_buy')).toEqual([{ itemType: 'sticker_pack', itemId: 'paid' }]);
    expect(document.querySelector('[data-pack=paid]')?.textContent).toContain('✓ Есть');
    expect(store.getState().myStickers.map((p) => p.id)).toEqual(['free', 'paid']);
  });

  it('sends a gift to the chosen contact with the message', async () => {
    bridge
      .answer(
        'server_get_store',
        listing({ gifts: [{ id: 'rose', name: 'Роза', description: '', image_url: '', price: 15, is_active: true }] }),
      )
      .answer('server_send_gift', null);
    store.setState({ contacts: [contact('fox', { nickname: 'Лиса' })] });
    store.getState().setServerConnected(true);
    mount();
    await flush();
    fireEvent.click(screen.getByText('Подарки'));
    fireEvent.click(screen.getByText('Подарить · 15 ₽'));
    const send = screen.getByText('Отправить') as HTMLButtonElement;
    expect(send.disabled).toBe(true);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'fox' } });
    fireEvent.change(screen.getByPlaceholderText('Сообщение (необязательно)'), { target: { value: ' С весной ' } });
    fireEvent.click(send);
    await flush();
    expect(bridge.callsOf('server_send_gift')).toEqual([{ giftId: 'rose', toPk: 'fox', message: 'С весной' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
