// The composer's panel of stickers: a tab per pack, a grid of the chosen pack's.
import { useState } from 'react';
import type { ServerSticker } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import './shop.css';

export interface StickerPickerProps {
  onChoose(sticker: ServerSticker): void;
  onClose(): void;
}

export const inPackOrder = (stickers: readonly ServerSticker[]) => [...stickers].sort((a, b) => a.sort_order - b.sort_order);

export function StickerPicker({ onChoose, onClose }: StickerPickerProps) {
  const packs = useAppStore((state) => state.myStickers);
  const [chosen, setChosen] = useState<string | null>(() => packs[0]?.id ?? null);
  // Packs that arrive while the picker is open select their first one.
  const selected = chosen ?? packs[0]?.id ?? null;
  const pack = packs.find((candidate) => candidate.id === selected);

  return (
    <div className="sticker-picker" data-testid="sticker-picker" onClick={(event) => event.stopPropagation()}>
      {packs.length === 0 ? (
        <div className="sticker-picker-empty">
          <div className="sticker-picker-empty-icon">🎨</div>
          <div className="sticker-picker-empty-text">
            У вас нет стикеров.
            <br />
            <span className="sticker-picker-store-link" onClick={onClose}>
              Перейдите в Магазин
            </span>
          </div>
        </div>
      ) : (
        <>
          <div className="sticker-tabs">
            {packs.map((candidate) => (
              <button
                key={candidate.id}
                type="button"
                title={candidate.name}
                className={`sticker-tab${candidate.id === selected ? ' selected' : ''}`}
                onClick={() => setChosen(candidate.id)}
              >
                {candidate.cover_url ? <img src={candidate.cover_url} alt="" /> : candidate.name.slice(0, 3)}
              </button>
            ))}
          </div>
          <div className="sticker-grid">
            {pack
              ? inPackOrder(pack.stickers).map((sticker) => (
                  <button
                    key={sticker.id}
                    type="button"
                    className="sticker-cell"
                    title={sticker.emoji}
                    data-sticker={sticker.id}
                    onClick={() => {
                      onChoose(sticker);
                      onClose();
                    }}
                  >
                    <img src={sticker.file_url} alt={sticker.emoji} loading="lazy" />
                  </button>
                ))
              : null}
          </div>
        </>
      )}
    </div>
  );
}
