import { useState } from 'react';
import type { OrgTeam } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { NameDialog } from './NameDialog';
import { TEAM_TEMPLATES } from './teamTemplates';

export interface NewTeamDialogProps {
  orgId: string;
  onCreated(team: OrgTeam): void;
  onClose(): void;
}

// A new team with the channels of the chosen template; a channel that fails is
// left out.
export function NewTeamDialog({ orgId, onCreated, onClose }: NewTeamDialogProps) {
  const createTeam = useAppStore((state) => state.createTeam);
  const createOrgChannel = useAppStore((state) => state.createOrgChannel);
  const [templateId, setTemplateId] = useState(TEAM_TEMPLATES[0].id);

  const create = async (name: string) => {
    const team = await createTeam(orgId, name, '');
    const template = TEAM_TEMPLATES.find((candidate) => candidate.id === templateId) ?? TEAM_TEMPLATES[0];
    for (const channel of template.channels) await createOrgChannel(orgId, team.id, channel, 'text').catch(() => {});
    onCreated(team);
  };

  return (
    <NameDialog title="Новая команда" width={320} onCreate={create} onClose={onClose}>
      <div className="org-dialog-label">Шаблон</div>
      <div className="org-templates">
        {TEAM_TEMPLATES.map((template) => (
          <button
            key={template.id}
            type="button"
            className={`org-template${template.id === templateId ? ' chosen' : ''}`}
            aria-pressed={template.id === templateId}
            onClick={() => setTemplateId(template.id)}
          >
            <span className="org-template-icon">{template.icon}</span>
            <span className="org-template-label">{template.label}</span>
            <span className="org-template-description">{template.description}</span>
          </button>
        ))}
      </div>
    </NameDialog>
  );
}
