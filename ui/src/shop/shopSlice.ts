// The sticker packs the composer's picker offers. They are loaded whenever the
// window learns that the service is connected, and once at start when it already
// is: a chat pop-out opens while connected and hears no "server-connected".
import * as native from '../native/commands';
import type { ServerStickerPack, StoreListing } from '../native/records';
import type { AppSlice } from '../store/appStore';

export interface ShopSlice {
  myStickers: ServerStickerPack[];
  loadMyStickers(): Promise<void>;
}

declare module '../store/types' {
  interface AppState extends ShopSlice {}
}

const active = (packs: readonly ServerStickerPack[] | undefined) => (packs ?? []).filter((pack) => pack.is_active);

// Every active pack of the store when it lists any, else the user's own.
export function offeredPacks(listing: StoreListing): ServerStickerPack[] {
  return active(listing.sticker_packs?.length ? listing.sticker_packs : listing.my_sticker_packs);
}

export const createShopSlice: AppSlice<ShopSlice> = (set, get, api) => {
  api.subscribe((state, previous) => {
    if (state.serverConnected && !previous.serverConnected) void get().loadMyStickers();
  });
  native
    .serverStatus()
    .then((status) => {
      if (status?.connected) get().setServerConnected(true);
    })
    .catch(() => {});

  return {
    myStickers: [],
    loadMyStickers: async () => {
      try {
        set({ myStickers: offeredPacks(await native.serverGetStore()) });
        return;
      } catch {
        // The user's own packs, then, when the store cannot be listed.
      }
      try {
        set({ myStickers: active(await native.serverGetMyStickers()) });
      } catch {
        // The picker keeps what it offered.
      }
    },
  };
};
