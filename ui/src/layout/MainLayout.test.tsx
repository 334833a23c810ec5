import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createChannelSlice } from '../channels/channelSlice';
import { createInvitationLinkSlice, invitationLinkEvents } from '../contacts/invitationLinkSlice';
import { renderRichText } from '../kit/richText';
import { createAppStore, type AppStore } from '../store/appStore';
import { channel } from '../test/channelFixtures';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { chat, settings } from '../test/fixtures';
import type { ShellViews } from '../viewSlots/shellViews';
import { ViewsProvider } from '../viewSlots/ViewsContext';
import { MainLayout } from './MainLayout';

let store: AppStore;

const stubViews = (extra: Partial<ShellViews> = {}): ShellViews => ({
  pages: {},
  chatView: () => <div>CHAT VIEW</div>,
  supportPane: ({ visible, onUnreadReply }) => (
    <div data-testid="support" data-visible={String(visible)}>
      <button onClick={onUnreadReply}>REPLY ARRIVES</button>
    </div>
  ),
  ...extra,
});

async function mount(views: ShellViews) {
  render(
    <StoreProvider store={store}>
      <ViewsProvider views={views}>
        <MainLayout />
      </ViewsProvider>
    </StoreProvider>,
  );
  await act(async () => settle());
}

const supportVisible = () => screen.getByTestId('support').dataset.visible;

beforeEach(() => {
  localStorage.clear();
  installFakeBridge()
    .answer('get_settings', settings())
    .answer('get_contacts', [])
    .answer('get_messages', [])
    .answer('get_reactions', []);
  store = createAppStore();
});

afterEach(cleanup);

describe('MainLayout', () => {
  it('shows the empty state until a chat is open, then the chat view', async () => {
    await mount(stubViews());
    expect(screen.getByText('Ваши ключи — ваши данные')).toBeTruthy();
    expect(screen.queryByText('CHAT VIEW')).toBeNull();
    await act(async () => store.getState().openTab(chat(7)));
    expect(screen.getByText('CHAT VIEW')).toBeTruthy();
  });

  it('keeps the support pane over the content until a chat is chosen', async () => {
    await mount(stubViews());
    expect(supportVisible()).toBe('false');
    fireEvent.click(screen.getByTitle('Поддержка'));
    expect(supportVisible()).toBe('true');
    expect(screen.queryByText('Ваши ключи — ваши данные')).toBeNull();
    fireEvent.click(screen.getByTitle('Личные сообщения'));
    expect(supportVisible()).toBe('true');
    await act(async () => store.getState().openTab(chat(7)));
    expect(supportVisible()).toBe('false');
    expect(screen.getByText('CHAT VIEW')).toBeTruthy();
  });

  it('holds the support pane only in the messenger sections', async () => {
    await mount(stubViews({ orgRail: ({ onOpenOrg }) => <button onClick={onOpenOrg}>ORG</button> }));
    expect(screen.getByTestId('splitter').title).toBe('Перетащите для изменения ширины · Двойной клик — сброс');
    fireEvent.click(screen.getByText('ORG'));
    expect(screen.queryByTestId('support')).toBeNull();
    expect(screen.getByTestId('splitter').title).toBe('Перетащите · Двойной клик — сброс');
    fireEvent.click(screen.getByTitle('Личные сообщения'));
    expect(supportVisible()).toBe('false');
  });

  it('marks an unseen support reply until the sidebar entry opens support', async () => {
    await mount(stubViews());
    fireEvent.click(screen.getByText('REPLY ARRIVES'));
    expect(screen.getByTestId('rail-support-dot')).toBeTruthy();
    expect(screen.getByTestId('support-unread')).toBeTruthy();
    // The rail's button shows the pane but leaves the mark.
    fireEvent.click(screen.getByTitle('Поддержка'));
    expect(screen.getByTestId('support-unread')).toBeTruthy();
    fireEvent.click(screen.getByText('Поддержка'));
    expect(screen.queryByTestId('support-unread')).toBeNull();
    expect(screen.queryByTestId('rail-support-dot')).toBeNull();
  });

  it('shows the open channel while no chat is, and the store page over both until one is chosen', async () => {
    installFakeBridge()
      .answer('get_settings', settings())
      .answer('get_contacts', [])
      .answer('get_messages', [])
      .answer('get_reactions', [])
      .answer('server_get_channel_posts', []);
    store = createAppStore([createChannelSlice]);
    await mount(stubViews({ channelView: () => <div>CHANNEL VIEW</div>, storePage: () => <div>STORE PAGE</div> }));
    await act(async () => store.getState().setActiveChannel(channel('c1')));
    expect(screen.getByText('CHANNEL VIEW')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Магазин'));
    expect(screen.getByText('STORE PAGE')).toBeTruthy();
    expect(screen.queryByText('CHANNEL VIEW')).toBeNull();
    await act(async () => store.getState().openTab(chat(7)));
    expect(screen.queryByText('STORE PAGE')).toBeNull();
    expect(screen.queryByText('CHANNEL VIEW')).toBeNull();
    expect(screen.getByText('CHAT VIEW')).toBeTruthy();
  });

  it('offers support, settings and groups only once their views exist', async () => {
    await mount({ pages: {} });
    for (const title of ['Поддержка', 'Настройки']) expect(screen.queryByTitle(title)).toBeNull();
    expect(screen.queryByText('+ Группа')).toBeNull();
    cleanup();
    await mount(
      stubViews({
        pages: { settings: () => <div>SETTINGS</div> },
        createGroupDialog: ({ onClose }) => <button onClick={onClose}>GROUP DIALOG</button>,
      }),
    );
    fireEvent.click(screen.getByText('+ Группа'));
    fireEvent.click(screen.getByText('GROUP DIALOG'));
    expect(screen.queryByText('GROUP DIALOG')).toBeNull();
    fireEvent.click(screen.getAllByTitle('Настройки')[0]);
    expect(store.getState().page).toBe('settings');
  });

  it('opens the add-contact dialog from the empty state and closes it from its backdrop', async () => {
    await mount(stubViews());
    fireEvent.click(screen.getByText('+ Добавить контакт'));
    const dialog = screen.getByRole('dialog', { name: 'Добавить контакт' });
    expect((dialog.querySelector('textarea') as HTMLTextAreaElement).value).toBe('');
    fireEvent.click(dialog.parentElement as HTMLElement);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('remembers the focus mode', async () => {
    await mount(stubViews());
    fireEvent.click(screen.getByTitle('Режим фокуса'));
    expect(localStorage.getItem('focus_mode')).toBe('1');
    expect(screen.getByTitle('Режим фокуса включён (нажми для отключения)').getAttribute('aria-pressed')).toBe('true');
    cleanup();
    await mount(stubViews());
    fireEvent.click(screen.getByTitle('Режим фокуса включён (нажми для отключения)'));
    expect(localStorage.getItem('focus_mode')).toBe('0');
  });

  describe('opens the add-contact dialog filled with an invitation link', () => {
    const key = 'Q'.repeat(44);
    const link = `lumoraim://add/${key}`;
    const dialogText = () =>
      (screen.queryByRole('dialog', { name: 'Добавить контакт' })?.querySelector('textarea') as HTMLTextAreaElement | null)
        ?.value;

    it('handed to the program, also when it came before the page showed', async () => {
      store = createAppStore([createInvitationLinkSlice]);
      // Told while onboarding still showed: kept until the main page is there.
      await act(async () => invitationLinkEvents(store)['invitation-link']?.({ link }));
      expect(store.getState().pendingInvitation).toEqual({ pk: key, nick: '' });
      await mount(stubViews());
      expect(dialogText()).toBe(key);
      expect(store.getState().pendingInvitation).toBeNull();
    });

    it('ignores a handed text that is no invitation', async () => {
      store = createAppStore([createInvitationLinkSlice]);
      await act(async () => invitationLinkEvents(store)['invitation-link']?.({ link: 'lumoraim://add/short' }));
      await mount(stubViews());
      expect(dialogText()).toBeUndefined();
    });

    it('clicked in a message', async () => {
      await mount(stubViews());
      render(<div data-testid="message">{renderRichText(`see ${link}`)}</div>);
      fireEvent.click(screen.getByText(link));
      expect(dialogText()).toBe(key);
    });
  });
});
