import { Modal } from '../kit/Modal';
import { POLL_MARKS } from './messageForms';
import './org.css';

export const POLL_OPTIONS_MIN = 2;
export const POLL_OPTIONS_MAX = POLL_MARKS.length;

export interface OrgPollDialogProps {
  question: string;
  options: readonly string[];
  submitting: boolean;
  onQuestionChange(question: string): void;
  onOptionsChange(options: string[]): void;
  onSubmit(): void;
  onClose(): void;
}

export const isValidPoll = (question: string, options: readonly string[]) =>
  question.trim() !== '' && options.filter((option) => option.trim() !== '').length >= POLL_OPTIONS_MIN;

// Composes a poll; the view keeps its question and options, so a "/poll" line
// can prefill them.
export function OrgPollDialog(props: OrgPollDialogProps) {
  const { question, options, submitting, onQuestionChange, onOptionsChange, onSubmit, onClose } = props;
  const valid = isValidPoll(question, options) && !submitting;
  const setOption = (index: number, value: string) => onOptionsChange(options.map((option, i) => (i === index ? value : option)));
  return (
    <Modal
      onClose={onClose}
      label="Создать опрос"
      dim="rgba(0,0,0,0.45)"
      layer={999}
      className="org-dialog org-poll-dialog org-poll-dialog-size"
    >
      <div className="org-dialog-title">📊 Создать опрос</div>
      <input
        className="input"
        autoFocus
        placeholder="Вопрос опроса"
        aria-label="Вопрос опроса"
        value={question}
        onChange={(event) => onQuestionChange(event.target.value)}
      />
      <div className="org-dialog-label">Варианты ответа (2–6)</div>
      {options.map((option, index) => (
        <div key={index} className="org-poll-dialog-option">
          <span>{POLL_MARKS[index] ?? ''}</span>
          <input
            className="input"
            placeholder={`Вариант ${index + 1}`}
            aria-label={`Вариант ${index + 1}`}
            value={option}
            onChange={(event) => setOption(index, event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && valid) onSubmit();
            }}
          />
          {options.length > POLL_OPTIONS_MIN ? (
            <button
              type="button"
              title="Убрать вариант"
              onClick={() => onOptionsChange(options.filter((_, i) => i !== index))}
              aria-label="Убрать вариант"
            >
              <span aria-hidden="true">✕</span>
            </button>
          ) : null}
        </div>
      ))}
      {options.length < POLL_OPTIONS_MAX ? (
        <button type="button" className="org-poll-dialog-add" onClick={() => onOptionsChange([...options, ''])}>
          + Добавить вариант
        </button>
      ) : null}
      <div className="org-dialog-actions">
        <button type="button" onClick={onClose}>
          Отмена
        </button>
        <button type="button" className="btn-primary org-poll-create" disabled={!valid} onClick={onSubmit}>
          {submitting ? '...' : 'Создать'}
        </button>
      </div>
    </Modal>
  );
}
