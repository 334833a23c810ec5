import { useEffect, useState } from 'react';
import type { Org } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import type { OrgRailProps } from '../viewSlots/shellViews';
import { OrgDialog } from './OrgDialog';
import './org.css';

export const orgInitials = (name: string) => name.slice(0, 2).toUpperCase();

function OrgButton({ org, active, onClick }: { org: Org; active: boolean; onClick(): void }) {
  return (
    <button
      type="button"
      className={`rail-org-button${active ? ' active' : ''}`}
      title={org.name}
      aria-pressed={active}
      data-org={org.id}
      onClick={onClick}
    >
      {org.avatar_url ? <img src={org.avatar_url} alt="" /> : orgInitials(org.name)}
    </button>
  );
}

// The rail's upper group: one button per organisation and the button that
// creates or joins one. The user's organisations are loaded when the main page
// starts, so they are there after a restart.
export function OrgRailGroup({ sectionActive, onOpenOrg }: OrgRailProps) {
  const orgs = useAppStore((state) => state.orgs);
  const activeOrgId = useAppStore((state) => state.activeOrg?.id);
  const setActiveOrg = useAppStore((state) => state.setActiveOrg);
  const loadOrgs = useAppStore((state) => state.loadOrgs);
  const [dialogOpen, setDialogOpen] = useState(false);

  useEffect(() => {
    void loadOrgs();
  }, [loadOrgs]);

  return (
    <>
      {orgs.map((org) => (
        <OrgButton
          key={org.id}
          org={org}
          active={sectionActive && org.id === activeOrgId}
          onClick={() => {
            setActiveOrg(org);
            onOpenOrg();
          }}
        />
      ))}
      <button
        type="button"
        className="rail-org-button rail-org-add"
        title="Создать или вступить в организацию"
        onClick={() => setDialogOpen(true)}
        aria-label="Создать или вступить в организацию"
      >
        <span aria-hidden="true">+</span>
      </button>
      {dialogOpen ? <OrgDialog onClose={() => setDialogOpen(false)} onOpened={onOpenOrg} /> : null}
    </>
  );
}
