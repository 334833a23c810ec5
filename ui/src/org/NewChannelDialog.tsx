import { useState } from 'react';
import type { OrgChannel } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { NameDialog } from './NameDialog';
import { CHANNEL_TYPES } from './teamTemplates';

export interface NewChannelDialogProps {
  orgId: string;
  teamId: string;
  onCreated(channel: OrgChannel): void;
  onClose(): void;
}

export function NewChannelDialog({ orgId, teamId, onCreated, onClose }: NewChannelDialogProps) {
  const createOrgChannel = useAppStore((state) => state.createOrgChannel);
  const [channelType, setChannelType] = useState(CHANNEL_TYPES[0].type);

  const create = async (name: string) => onCreated(await createOrgChannel(orgId, teamId, name, channelType));

  return (
    <NameDialog title="Новый канал" width={280} onCreate={create} onClose={onClose}>
      <select
        className="input"
        aria-label="Тип канала"
        value={channelType}
        onChange={(event) => setChannelType(event.target.value)}
      >
        {CHANNEL_TYPES.map((entry) => (
          <option key={entry.type} value={entry.type}>
            {entry.label}
          </option>
        ))}
      </select>
    </NameDialog>
  );
}
