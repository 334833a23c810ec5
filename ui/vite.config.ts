/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every file stays a file of its own: the native side serves each from the
    // embedded table, and the content-security policy allows no inline data fonts.
    assetsInlineLimit: 0,
    // The page and the bundle refer to each other by hashed names; the native
    // build embeds whatever this produces.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    // The suite shares the machine with the native tests under ctest; rendering
    // tests can take seconds there, which is load, not a fault.
    testTimeout: 30000,
  },
});
