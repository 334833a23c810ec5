// The chat view's poll dialog and its "Создать": the poll goes to the open chat,
// whose service id the native side looks up from the local one.
import { useState } from 'react';
import { serverCreatePoll } from '../native/commands';
import { initialPollDialog, type PollDialogState } from './PollDialog';
import { pollDraft } from './pollRecord';

export function usePollDialog(chatId: number | null) {
  const [state, setState] = useState<PollDialogState>(initialPollDialog);
  const change = (next: Partial<PollDialogState>) => setState((current) => ({ ...current, ...next }));

  const create = async () => {
    const draft = pollDraft(state.question, state.options);
    if (chatId === null || state.creating || !draft) return;
    change({ creating: true });
    try {
      await serverCreatePoll({ chatId, ...draft, isMultiple: state.isMultiple, isAnonymous: state.isAnonymous });
      change({ open: false, question: '', options: ['', ''] });
    } catch (error) {
      console.error('Poll create error:', error);
    } finally {
      change({ creating: false });
    }
  };

  return { state, change, open: () => change({ open: true }), create };
}
