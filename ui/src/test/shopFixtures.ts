// Store records for the sticker and store views' tests.
import type { ServerSticker, ServerStickerPack } from '../native/records';

export const sticker = (id: string, sort_order: number, pack_id = 'p1'): ServerSticker => ({
  id,
  pack_id,
  file_url: `https://store.example/${id}.png`,
  emoji: `e${id}`,
  sort_order,
});

export const pack = (id: string, fields: Partial<ServerStickerPack> = {}): ServerStickerPack => ({
  id,
  name: `Набор ${id}`,
  description: '',
  cover_url: `https://store.example/${id}-cover.png`,
  price: 40,
  is_free: false,
  is_active: true,
  stickers: [sticker(`${id}-a`, 1, id)],
  is_purchased: false,
  ...fields,
});
