import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OutboxItem } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { contact } from '../test/fixtures';
import { FileTransferWindow } from './FileTransferWindow';

let bridge: FakeBridge;
let store: AppStore;

const FOX_KEY = '9xFoxKeyWithMoreThanSixteenCharacters';
const STRANGER_KEY = 'StrangerKeyOfSomeoneUnknown42';

function row(id: number, fields: Partial<OutboxItem> = {}): OutboxItem {
  return {
    id,
    kind: 'file',
    target: FOX_KEY,
    msg_id: 100 + id,
    payload: '{"ciphertext":"…"}',
    content_type: 'file',
    status: 'queued',
    attempts: 0,
    next_retry_at: 0,
    last_error: null,
    created_at: 1,
    updated_at: 1,
    file_name: null,
    ...fields,
  };
}

async function open(rows: OutboxItem[]) {
  bridge.answer('get_outbox', rows);
  render(
    <StoreProvider store={store}>
      <FileTransferWindow onClose={vi.fn()} />
    </StoreProvider>,
  );
  await act(async () => settle(20));
  return [...document.querySelectorAll('.transfer-row')];
}

beforeEach(() => {
  bridge = installFakeBridge();
  store = createAppStore();
  store.setState({
    contacts: [contact(FOX_KEY, { nickname: 'Лиса', local_alias: 'Рыжая' })],
    blockedContacts: [contact('blockedKey', { nickname: 'Волк', is_blocked: true })],
  });
});

afterEach(cleanup);

describe('FileTransferWindow', () => {
  it('names the file and the recipient as the user knows them, isolated', async () => {
    const cases: Array<{ row: OutboxItem; title: string; file: string | null; recipient: string }> = [
      { row: row(1, { file_name: 'отчёт.pdf' }), title: '📎 Файл отчёт.pdf', file: 'отчёт.pdf', recipient: 'Рыжая' },
      {
        row: row(2, { content_type: 'image', file_name: '\u202Egnp.exe', target: 'blockedKey' }),
        title: '🖼️ Изображение \u202Egnp.exe',
        file: '\u202Egnp.exe',
        recipient: 'Волк',
      },
      { row: row(3, { target: STRANGER_KEY }), title: '📎 Файл', file: null, recipient: 'StrangerKeyOfSom…' },
    ];
    const shown = await open(cases.map((c) => c.row));
    expect(shown).toHaveLength(cases.length);
    cases.forEach((c, index) => {
      const entry = shown[index];
      expect(entry.querySelector('.transfer-name')?.textContent).toBe(c.title);
      // Text from outside sits in its own isolate, so a direction mark cannot turn the line.
      expect(entry.querySelector('.transfer-name bdi')?.textContent ?? null).toBe(c.file);
      expect(entry.querySelector('.transfer-detail bdi')?.textContent).toBe(c.recipient);
      expect(entry.querySelector('.transfer-detail')?.textContent).toBe(`Кому: ${c.recipient} · попыток: 0`);
    });
    expect(document.body.textContent).not.toContain(FOX_KEY.slice(0, 16));
  });

  it('lists only the file transfers of the queue', async () => {
    const shown = await open([row(1, { kind: 'direct', content_type: 'text' }), row(2, { file_name: 'a.txt' })]);
    expect(shown.map((entry) => entry.querySelector('.transfer-name')?.textContent)).toEqual(['📎 Файл a.txt']);
  });
});
