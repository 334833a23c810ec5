import { useState } from 'react';
import type { OrgMember, OrgTask, OrgTaskPriority } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { assigneeName, dueDateText, dueDay, dueMark, nextStatus, TASK_COLUMNS, TASK_PRIORITIES } from './taskRules';

export interface TaskCardProps {
  task: OrgTask;
  orgId: string;
  channelId: string;
  myKey: string;
  members: readonly OrgMember[];
  expanded: boolean;
  onToggle(): void;
  // A refused change: the card stays as it was and the board tells why.
  onFailure(error: unknown): void;
}

export function PriorityChoice({ value, onChange }: { value: OrgTaskPriority; onChange(priority: OrgTaskPriority): void }) {
  return (
    <select
      className="input"
      aria-label="Приоритет"
      value={value}
      onChange={(event) => onChange(event.target.value as OrgTaskPriority)}
    >
      {TASK_PRIORITIES.map((entry) => (
        <option key={entry.priority} value={entry.priority}>
          {entry.label}
        </option>
      ))}
    </select>
  );
}

export function AssigneeChoice({
  value,
  members,
  onChange,
}: {
  value: string;
  members: readonly OrgMember[];
  onChange(pk: string): void;
}) {
  return (
    <select className="input" aria-label="Исполнитель" value={value} onChange={(event) => onChange(event.target.value)}>
      <option value="">— Без исполнителя —</option>
      {members.map((member) => (
        <option key={member.user_pk} value={member.user_pk}>
          {member.nickname}
        </option>
      ))}
    </select>
  );
}

function TaskEditor({ task, orgId, channelId, members, onDone, onFailure }: TaskCardProps & { onDone(): void }) {
  const updateOrgTask = useAppStore((state) => state.updateOrgTask);
  const [title, setTitle] = useState(task.title);
  const [assignee, setAssignee] = useState(task.assignee_pk ?? '');
  const [priority, setPriority] = useState(task.priority);
  const [due, setDue] = useState(task.due_date?.slice(0, 10) ?? '');
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    try {
      await updateOrgTask(orgId, channelId, task.id, {
        title: title || task.title,
        assignee_pk: assignee || null,
        priority,
        due_date: due || null,
      });
      onDone();
    } catch (error) {
      onFailure(error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="task-editor">
      <input
        className="input"
        placeholder="Название"
        aria-label="Название"
        value={title}
        onChange={(event) => setTitle(event.target.value)}
      />
      <PriorityChoice value={priority} onChange={setPriority} />
      <AssigneeChoice value={assignee} members={members} onChange={setAssignee} />
      <input className="input" type="date" value={due} onChange={(event) => setDue(event.target.value)} />
      <div className="task-actions">
        <button type="button" className="btn-primary" disabled={saving} onClick={() => void save()}>
          {saving ? 'Сохранение...' : 'Сохранить'}
        </button>
        <button type="button" onClick={onDone}>
          Отмена
        </button>
      </div>
    </div>
  );
}

export function TaskCard(props: TaskCardProps) {
  const { task, orgId, channelId, myKey, expanded, onToggle, onFailure } = props;
  const updateOrgTask = useAppStore((state) => state.updateOrgTask);
  const deleteOrgTask = useAppStore((state) => state.deleteOrgTask);
  const [editing, setEditing] = useState(false);
  const priority = TASK_PRIORITIES.find((entry) => entry.priority === task.priority);
  const day = dueDay(task);
  const mark = dueMark(task, new Date());
  const next = nextStatus(task.status);
  const moveLabel = TASK_COLUMNS.find((column) => column.status === next)?.moveLabel;
  const isAuthor = task.creator_pk === myKey;
  const mayEdit = isAuthor || (task.assignee_pk ?? '') === myKey;
  const assignee = assigneeName(task, props.members);

  return (
    <div
      className={`task-card${mark === 'overdue' ? ' overdue' : mark === 'today' ? ' due-today' : ''}`}
      data-task={task.id}
      onClick={onToggle}
    >
      <div className="task-card-head">
        <span className="task-priority" style={{ background: priority?.colour }}>
          {priority?.label ?? task.priority}
        </span>
        {day ? (
          <span className="task-due">
            {mark === 'overdue' ? '⚠️' : '📅'} {dueDateText(day)}
          </span>
        ) : null}
      </div>
      <div className="task-title">{task.title}</div>
      {!expanded && assignee ? <div className="task-assignee">👤 {assignee}</div> : null}
      {expanded ? (
        <div className="task-details" onClick={(event) => event.stopPropagation()}>
          {editing ? (
            <TaskEditor {...props} onDone={() => setEditing(false)} />
          ) : (
            <>
              {task.description ? <div className="task-description">{task.description}</div> : null}
              <div className="task-people">Автор: {task.creator_name ?? ''}</div>
              {assignee ? <div className="task-people">Исполнитель: {assignee}</div> : null}
              <div className="task-actions">
                {next ? (
                  <button
                    type="button"
                    className="task-move"
                    onClick={() => updateOrgTask(orgId, channelId, task.id, { status: next }).catch(onFailure)}
                  >
                    {moveLabel}
                  </button>
                ) : null}
                {mayEdit ? (
                  <button type="button" onClick={() => setEditing(true)}>
                    ✏️ Изменить
                  </button>
                ) : null}
                {isAuthor ? (
                  <button
                    type="button"
                    className="danger"
                    onClick={() => deleteOrgTask(orgId, channelId, task.id).catch(onFailure)}
                  >
                    Удалить
                  </button>
                ) : null}
              </div>
            </>
          )}
        </div>
      ) : null}
    </div>
  );
}
