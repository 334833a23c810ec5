// "Магазин": the store's sticker packs to get or buy, and its gifts to send to a
// contact.
import { useCallback, useEffect, useState } from 'react';
import { serverBuy, serverGetStore } from '../native/commands';
import type { ServerGift, ServerStickerPack, StoreListing } from '../native/records';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { GiftDialog } from './GiftDialog';
import { inPackOrder } from './StickerPicker';
import './shop.css';

type Tab = 'stickers' | 'gifts';

const PREVIEWS_PER_PACK = 5;

export const priceText = (pack: ServerStickerPack) => (pack.is_free ? 'Получить' : `${pack.price} ₽`);

export function StorePage({ onClose }: { onClose(): void }) {
  const store = useAppStoreApi();
  const connected = useAppStore((state) => state.serverConnected);
  const [tab, setTab] = useState<Tab>('stickers');
  const [listing, setListing] = useState<StoreListing | null>(null);
  const [buying, setBuying] = useState<string | null>(null);
  const [error, setError] = useState('');
  const [giftFor, setGiftFor] = useState<ServerGift | null>(null);

  const load = useCallback(() => {
    serverGetStore()
      .then(setListing)
      .catch((reason) => setError(String(reason)));
  }, []);

  useEffect(() => {
    if (connected) load();
  }, [connected, load]);

  const owned = new Set((listing?.my_sticker_packs ?? []).map((pack) => pack.id));
  const isOwned = (pack: ServerStickerPack) => pack.is_purchased || owned.has(pack.id);

  const buy = async (pack: ServerStickerPack) => {
    setBuying(pack.id);
    setError('');
    try {
      await serverBuy('sticker_pack', pack.id);
      load();
      await store.getState().loadMyStickers();
    } catch (reason) {
      setError(`Ошибка: ${String(reason)}`);
    } finally {
      setBuying(null);
    }
  };

  return (
    <div className="store-page">
      <div className="store-header">
        <div className="store-title">Магазин</div>
        <button type="button" className="store-close" title="Закрыть" onClick={onClose} aria-label="Закрыть">
          <span aria-hidden="true">✕</span>
        </button>
      </div>
      <div className="store-tabs" role="tablist">
        {(['stickers', 'gifts'] as const).map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={tab === name}
            className={tab === name ? 'selected' : ''}
            onClick={() => setTab(name)}
          >
            {name === 'stickers' ? 'Стикеры' : 'Подарки'}
          </button>
        ))}
      </div>
      {error ? (
        <div className="store-error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="store-body">
        {!connected ? (
          <div className="store-offline">Нет подключения к серверу</div>
        ) : tab === 'stickers' ? (
          (listing?.sticker_packs ?? [])
            .filter((pack) => pack.is_active)
            .map((pack) => (
              <div key={pack.id} className="store-item" data-pack={pack.id}>
                {pack.cover_url ? <img className="store-cover" src={pack.cover_url} alt="" /> : null}
                <div className="store-item-text">
                  <div className="store-item-name">{pack.name}</div>
                  <div className="store-item-description">{pack.description}</div>
                  <div className="store-previews">
                    {inPackOrder(pack.stickers)
                      .slice(0, PREVIEWS_PER_PACK)
                      .map((sticker) => (
                        <img key={sticker.id} src={sticker.file_url} alt={sticker.emoji} title={sticker.emoji} />
                      ))}
                  </div>
                </div>
                {isOwned(pack) ? (
                  <span className="store-owned">✓ Есть</span>
                ) : (
                  <button type="button" className="store-buy" disabled={buying !== null} onClick={() => void buy(pack)}>
                    {buying === pack.id ? '...' : priceText(pack)}
                  </button>
                )}
              </div>
            ))
        ) : (
          (listing?.gifts ?? [])
            .filter((gift) => gift.is_active)
            .map((gift) => (
              <div key={gift.id} className="store-item" data-gift={gift.id}>
                {gift.image_url ? <img className="store-cover" src={gift.image_url} alt="" /> : null}
                <div className="store-item-text">
                  <div className="store-item-name">{gift.name}</div>
                  <div className="store-item-description">{gift.description}</div>
                </div>
                <button type="button" className="store-buy" onClick={() => setGiftFor(gift)}>
                  Подарить · {gift.price} ₽
                </button>
              </div>
            ))
        )}
      </div>
      {giftFor ? <GiftDialog gift={giftFor} onClose={() => setGiftFor(null)} /> : null}
    </div>
  );
}
