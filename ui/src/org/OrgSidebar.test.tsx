import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { org, orgChannel, orgTeam } from '../test/orgFixtures';
import { OrgSidebar } from './OrgSidebar';
import { createOrgSlice } from './orgSlice';

let store: AppStore;
let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge().answer('server_get_org_teams', []);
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

describe('the sidebar of an organisation', () => {
  const mount = async (answers: { activity?: unknown; teams?: unknown } = {}) => {
    bridge
      .answer('server_get_org_activity', answers.activity ?? [])
      .answer('server_get_org_teams', answers.teams ?? [])
      .answer('server_mark_org_activity_read', null);
    const shown: string[] = [];
    const view = render(
      <StoreProvider store={store}>
        <OrgSidebar view="channel" onShowView={(next) => shown.push(next)} onChannel={() => {}} />
      </StoreProvider>,
    );
    await act(async () => {
      store.getState().setActiveOrg(org('o1'));
      await settle(20);
    });
    return { ...view, shown };
  };
  const entries = (unread: number, read = 0) => [
    ...Array.from({ length: unread }, (_, i) => ({ id: `u${i}`, is_read: false, summary: 'x' })),
    ...Array.from({ length: read }, (_, i) => ({ id: `r${i}`, is_read: true })),
  ];
  const badge = (container: HTMLElement) =>
    container.querySelector('[data-view="activity"] .org-activity-badge')?.textContent ?? null;

  it.each([
    [entries(0, 4), null],
    [entries(3, 2), '3'],
    [entries(99), '99'],
    [entries(100), '99+'],
  ])('counts the unseen activity entries on "Активность" (%#)', async (activity, shown) => {
    const { container } = await mount({ activity });
    expect(badge(container)).toBe(shown);
    expect(bridge.callsOf('server_get_org_activity')).toEqual([{ orgId: 'o1' }]);
  });

  it('marks the activity seen when it is opened, and the badge goes', async () => {
    const { container, shown } = await mount({ activity: entries(2, 1) });
    await act(async () => {
      fireEvent.click(container.querySelector('[data-view="activity"]') as Element);
      await settle(20);
    });
    expect(shown).toEqual(['activity']);
    expect(bridge.callsOf('server_mark_org_activity_read')).toEqual([{ orgId: 'o1' }]);
    expect(badge(container)).toBeNull();
  });

  it('keeps the badge when the service did not take the mark', async () => {
    const { container } = await mount({ activity: entries(2) });
    bridge.fail('server_mark_org_activity_read', 'Not connected');
    await act(async () => {
      fireEvent.click(container.querySelector('[data-view="activity"]') as Element);
      await settle(20);
    });
    expect(badge(container)).toBe('2');
  });

  it.each([
    [[orgTeam('t1', [orgChannel('c1')])], ['true'], ['#channel-c1', '#channel-c2'], [{ orgId: 'o1', teamId: 't1' }]],
    [[orgTeam('t1', [orgChannel('c1')]), orgTeam('t2', [])], ['false', 'false'], [], []],
  ])('opens an organisation of one team with the team expanded (%#)', async (teams, expanded, channels, loads) => {
    bridge.answer('server_get_org_channels', [orgChannel('c1'), orgChannel('c2')]);
    const { container } = await mount({ teams });
    expect(bridge.callsOf('server_get_org_channels')).toEqual(loads);
    expect([...container.querySelectorAll('.org-team-toggle')].map((toggle) => toggle.getAttribute('aria-expanded'))).toEqual(
      expanded,
    );
    expect([...container.querySelectorAll('.org-channel-row')].map((row) => row.textContent)).toEqual(channels);
  });
});
