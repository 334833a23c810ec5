import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { org } from '../test/orgFixtures';
import { OrgRailGroup } from './OrgRailGroup';
import { createOrgSlice } from './orgSlice';

let bridge: FakeBridge;
let store: AppStore;

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('server_get_orgs', [])
    .answer('server_get_org_teams', [])
    .answer('server_list_org_members', [])
    .answer('server_get_org_activity', []);
  store = createAppStore([createOrgSlice]);
});

afterEach(cleanup);

async function submitDialog(tab: 'Создать' | 'Вступить', placeholder: string, text: string) {
  const onOpenOrg = vi.fn();
  render(
    <StoreProvider store={store}>
      <OrgRailGroup sectionActive={false} onOpenOrg={onOpenOrg} />
    </StoreProvider>,
  );
  await act(async () => settle());
  fireEvent.click(screen.getByLabelText('Создать или вступить в организацию'));
  fireEvent.click(screen.getAllByText(tab)[0]);
  const field = screen.getByPlaceholderText(placeholder);
  fireEvent.change(field, { target: { value: text } });
  await act(async () => {
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle(20);
  });
  return onOpenOrg;
}

describe('the organisation dialog', () => {
  it.each([
    ['Создать', 'Название организации', 'server_create_org'],
    ['Вступить', 'Токен приглашения', 'server_join_org'],
  ] as const)('opens the organisation it made with "%s"', async (tab, placeholder, command) => {
    bridge.answer(command, org('o7'));
    const onOpenOrg = await submitDialog(tab, placeholder, 'Лес');
    expect(store.getState().activeOrg?.id).toBe('o7');
    expect(onOpenOrg).toHaveBeenCalledOnce();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens nothing when the service refuses', async () => {
    bridge.fail('server_create_org', 'Not connected');
    const onOpenOrg = await submitDialog('Создать', 'Название организации', 'Лес');
    expect(onOpenOrg).not.toHaveBeenCalled();
    expect(screen.getByText('Ошибка создания организации')).toBeTruthy();
  });
});
