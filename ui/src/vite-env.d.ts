/// <reference types="vite/client" />

interface ImportMetaEnv {
  // The origin of the service's REST base, whose store serves the stickers.
  readonly VITE_LUMORA_STORE_ORIGIN?: string;
}
