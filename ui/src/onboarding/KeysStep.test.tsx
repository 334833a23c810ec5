import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { KeysStep } from './KeysStep';

const PRIVATE_KEY = '4vJ9JU1bJJE96FWSJKvHsmmFADCg4gpZQff4P3bkLKi';
let bridge: FakeBridge;
let pageClipboard: ReturnType<typeof vi.fn>;

beforeEach(() => {
  bridge = installFakeBridge();
  pageClipboard = vi.fn(async () => {});
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: pageClipboard } });
});

afterEach(cleanup);

describe('the keys step', () => {
  // The private key goes to the native secret clipboard; the public one, meant
  // to be handed out, to the page's own.
  it.each([
    { outcome: 'copied', copy: (fake: FakeBridge) => fake.answer('copy_secret', null), shown: '✓ Скопировано в буфер' },
    {
      outcome: 'refused',
      copy: (fake: FakeBridge) => fake.fail('copy_secret', 'the clipboard could not be taken'),
      shown: '📥 Скопировать приватный ключ',
    },
  ])('hands the private key to the secret clipboard ($outcome)', async ({ copy, shown }) => {
    copy(bridge);
    render(<KeysStep publicKey="public" privateKey={PRIVATE_KEY} onDone={() => {}} />);
    fireEvent.click(screen.getByText('📥 Скопировать приватный ключ'));
    await act(async () => settle(20));
    expect(bridge.callsOf('copy_secret')).toEqual([{ text: PRIVATE_KEY }]);
    expect(pageClipboard).not.toHaveBeenCalled();
    expect(screen.getByText(shown)).toBeTruthy();
  });
});
