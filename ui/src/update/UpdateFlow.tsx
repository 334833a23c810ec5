import { UpdateModal } from './UpdateModal';
import { useUpdateFlow } from './useUpdateFlow';

// The update flow of one window; only the main window shows the dialog.
export function UpdateFlow({ showDialog }: { showDialog: boolean }) {
  const flow = useUpdateFlow();
  if (!showDialog || !flow.update || !flow.pending) return null;
  return <UpdateModal version={flow.update.version} notes={flow.update.body} installable={flow.update.installable} {...flow} />;
}
