import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { org } from '../test/orgFixtures';
import { OrgSidebar } from './OrgSidebar';
import { createOrgSlice } from './orgSlice';

let store: AppStore;

beforeEach(() => {
  installFakeBridge().answer('server_get_org_teams', []);
  store = createAppStore([createOrgSlice]);
});

afterEach(cleanup);

describe('the organisation sidebar', () => {
  it.each([
    ['owner', 'Владелец'],
    ['admin', 'Администратор'],
    ['guest', 'Гость'],
    [undefined, 'Участник'],
    ['auditor', 'auditor'],
  ])('names the own role %s as %s', async (role, shown) => {
    const { container } = render(
      <StoreProvider store={store}>
        <OrgSidebar view="activity" onShowView={() => {}} onChannel={() => {}} />
      </StoreProvider>,
    );
    await act(async () => {
      store.getState().setActiveOrg(org('o1', { role }));
      await settle(20);
    });
    expect(container.querySelector('.org-sidebar-role')?.textContent).toBe(shown);
  });
});
