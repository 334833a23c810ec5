import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { chat, contact } from '../test/fixtures';
import { ContactList } from './ContactList';
import { FIRST_RENDER_ROWS } from './rowBudget';

let store: AppStore;

const contacts = (count: number) =>
  Array.from({ length: count }, (_, i) => contact(`Key${i}`, { nickname: `Контакт ${String(i).padStart(4, '0')}` }));
const groups = (count: number) =>
  Array.from({ length: count }, (_, i) =>
    chat(1000 + i, { chat_type: 'group', peer_key: null, group_id: `g${i}`, group_name: `Группа ${i}` }),
  );

function mount() {
  const noop = () => {};
  return render(
    <StoreProvider store={store}>
      <ContactList
        collapsedFolders={new Set()}
        onToggleFolder={noop}
        onDropContact={noop}
        onOpenContact={noop}
        onContactMenu={noop}
        onOpenGroup={noop}
        onGroupMenu={noop}
      />
    </StoreProvider>,
  );
}

const rows = (container: HTMLElement) => container.querySelectorAll('.list-row');
const groupRowNames = (container: HTMLElement) =>
  Array.from(rows(container), (row) => row.textContent ?? '').filter((text) => text.includes('Группа'));

// The frame that paints the first rows, then the task after it.
async function afterFirstPaint() {
  await act(async () => {
    vi.advanceTimersToNextFrame();
    await vi.runAllTimersAsync();
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  store = createAppStore();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ContactList', () => {
  it.each([
    ['contacts alone', 300, 0],
    ['contacts and groups', 30, 200],
  ])(
    'draws the first screenful of a long list at once and the whole list after its first paint (%s)',
    async (_, contactCount, groupCount) => {
      store.setState({ contacts: contacts(contactCount), chats: groups(groupCount) });
      const { container } = mount();
      expect(rows(container)).toHaveLength(FIRST_RENDER_ROWS);
      // In the order drawn: the contacts first, then the groups that still fit.
      expect(groupRowNames(container)).toHaveLength(Math.max(0, FIRST_RENDER_ROWS - contactCount));

      await afterFirstPaint();
      expect(rows(container)).toHaveLength(contactCount + groupCount);
    },
  );

  it('draws a short list whole at once, and a list that grows long stays whole once whole', async () => {
    store.setState({ contacts: contacts(5), chats: groups(3) });
    const { container } = mount();
    expect(rows(container)).toHaveLength(8);

    act(() => store.setState({ contacts: contacts(120) }));
    expect(rows(container)).toHaveLength(FIRST_RENDER_ROWS);
    await afterFirstPaint();
    expect(rows(container)).toHaveLength(123);

    act(() => store.setState({ contacts: contacts(150) }));
    expect(rows(container)).toHaveLength(153);
  });
});
