// Composing a poll for the open chat. What was typed stays while the dialog is
// closed: its state belongs to the chat view.
import { Modal } from '../kit/Modal';
import { MAX_POLL_OPTIONS, MIN_POLL_OPTIONS, pollDraft } from './pollRecord';
import './polls.css';

export interface PollDialogState {
  open: boolean;
  question: string;
  options: string[];
  isMultiple: boolean;
  isAnonymous: boolean;
  creating: boolean;
}

export const initialPollDialog: PollDialogState = {
  open: false,
  question: '',
  options: ['', ''],
  isMultiple: false,
  isAnonymous: false,
  creating: false,
};

export interface PollDialogProps {
  state: PollDialogState;
  onChange(change: Partial<PollDialogState>): void;
  onCreate(): void;
}

export function PollDialog({ state, onChange, onCreate }: PollDialogProps) {
  const close = () => onChange({ open: false });
  const setOption = (index: number, text: string) =>
    onChange({ options: state.options.map((option, at) => (at === index ? text : option)) });
  const blocked = state.creating || pollDraft(state.question, state.options) === null;
  return (
    <Modal onClose={close} label="Создать опрос" backdropClassName="poll-dialog-backdrop" className="poll-dialog">
      <div className="poll-dialog-title">📊 Создать опрос</div>
      <input
        placeholder="Вопрос"
        aria-label="Вопрос"
        maxLength={500}
        value={state.question}
        onChange={(event) => onChange({ question: event.target.value })}
      />
      {state.options.map((option, index) => (
        <div key={index} className="poll-dialog-choice">
          <input
            className="poll-dialog-choice-input"
            placeholder={`Вариант ${index + 1}`}
            aria-label={`Вариант ${index + 1}`}
            maxLength={100}
            value={option}
            onChange={(event) => setOption(index, event.target.value)}
          />
          {state.options.length > MIN_POLL_OPTIONS ? (
            <button
              type="button"
              title="Удалить вариант"
              onClick={() => onChange({ options: state.options.filter((_, at) => at !== index) })}
              aria-label="Удалить вариант"
            >
              <span aria-hidden="true">✕</span>
            </button>
          ) : null}
        </div>
      ))}
      {state.options.length < MAX_POLL_OPTIONS ? (
        <button type="button" onClick={() => onChange({ options: [...state.options, ''] })}>
          + Добавить вариант
        </button>
      ) : null}
      <label>
        <input type="checkbox" checked={state.isMultiple} onChange={(event) => onChange({ isMultiple: event.target.checked })} />{' '}
        Несколько вариантов
      </label>
      <label>
        <input
          type="checkbox"
          checked={state.isAnonymous}
          onChange={(event) => onChange({ isAnonymous: event.target.checked })}
        />{' '}
        Анонимный опрос
      </label>
      <div className="poll-dialog-buttons">
        <button type="button" onClick={close}>
          Отмена
        </button>
        <button type="button" disabled={blocked} className="poll-create" onClick={onCreate}>
          {state.creating ? 'Создание…' : 'Создать'}
        </button>
      </div>
    </Modal>
  );
}
