import { useEffect, useRef, useState } from 'react';
import type { OrgTaskFields, OrgTaskPriority } from '../native/orgRecords';
import { notifyDesktop } from '../notify/desktopNotification';
import { useAppStore } from '../store/StoreContext';
import type { TasksBoardProps } from '../viewSlots/shellViews';
import { AssigneeChoice, PriorityChoice, TaskCard } from './TaskCard';
import { dueReminders, TASK_COLUMNS, TASK_PRIORITIES, visibleTasks } from './taskRules';
import './tasks.css';

const EMPTY_FORM = { title: '', description: '', priority: 'medium' as OrgTaskPriority, assignee: '', due: '' };

// The task board of one channel: filters, the create form and four columns.
export function TasksBoard({ orgId, channelId }: TasksBoardProps) {
  const tasks = useAppStore((state) => state.orgTasks);
  const members = useAppStore((state) => state.orgMembers);
  const myKey = useAppStore((state) => state.identity?.public_key ?? '');
  const loadOrgTasks = useAppStore((state) => state.loadOrgTasks);
  const createOrgTask = useAppStore((state) => state.createOrgTask);
  const addToast = useAppStore((state) => state.addToast);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState(EMPTY_FORM);
  const [creating, setCreating] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [mineOnly, setMineOnly] = useState(false);
  const [priority, setPriority] = useState<OrgTaskPriority | 'all'>('all');
  const notified = useRef(new Set<string>());

  useEffect(() => {
    void loadOrgTasks(orgId, channelId);
  }, [orgId, channelId, loadOrgTasks]);

  useEffect(() => {
    for (const reminder of dueReminders(tasks, channelId, myKey, notified.current, new Date())) {
      notified.current.add(reminder.taskId);
      notifyDesktop(reminder.title, reminder.body).catch(() => {});
    }
  }, [tasks, channelId, myKey]);

  const showFailure = (error: unknown) => addToast({ type: 'error', title: 'Задачи', body: String(error) });

  const create = async () => {
    const title = form.title.trim();
    if (!title || creating) return;
    setCreating(true);
    const payload: OrgTaskFields = { title, description: form.description, priority: form.priority };
    if (form.assignee) payload.assignee_pk = form.assignee;
    if (form.due) payload.due_date = form.due;
    try {
      await createOrgTask(orgId, channelId, payload);
      setForm(EMPTY_FORM);
      setFormOpen(false);
    } catch (error) {
      showFailure(error);
    } finally {
      setCreating(false);
    }
  };

  const shown = visibleTasks(tasks, { channelId, search, mineOnly, myKey, priority });
  const filtered = search !== '' || mineOnly || priority !== 'all';

  return (
    <div className="tasks-board">
      <div className="tasks-toolbar">
        <span className="tasks-title">Задачи</span>
        <input
          className="input tasks-search"
          placeholder="Поиск по названию..."
          aria-label="Поиск по названию"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <button
          type="button"
          title="Мои задачи"
          className={`tasks-mine${mineOnly ? ' on' : ''}`}
          aria-pressed={mineOnly}
          onClick={() => setMineOnly(!mineOnly)}
        >
          Мои
        </button>
        <select
          className="input"
          aria-label="Фильтр приоритета"
          value={priority}
          onChange={(event) => setPriority(event.target.value as OrgTaskPriority | 'all')}
        >
          <option value="all">Все приоритеты</option>
          {[...TASK_PRIORITIES].reverse().map((entry) => (
            <option key={entry.priority} value={entry.priority}>
              {entry.label}
            </option>
          ))}
        </select>
        {filtered ? (
          <button
            type="button"
            title="Сбросить фильтры"
            onClick={() => {
              setSearch('');
              setMineOnly(false);
              setPriority('all');
            }}
            aria-label="Сбросить фильтры"
          >
            <span aria-hidden="true">✕</span>
          </button>
        ) : null}
        <button type="button" className="btn-primary tasks-new" onClick={() => setFormOpen(!formOpen)}>
          {formOpen ? '✕ Отмена' : '+ Новая задача'}
        </button>
      </div>
      {formOpen ? (
        <div className="tasks-form">
          <input
            className="input"
            autoFocus
            placeholder="Название задачи *"
            aria-label="Название задачи"
            value={form.title}
            onChange={(event) => setForm({ ...form, title: event.target.value })}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void create();
            }}
          />
          <textarea
            className="input tasks-description"
            placeholder="Описание (необязательно)"
            aria-label="Описание"
            value={form.description}
            onChange={(event) => setForm({ ...form, description: event.target.value })}
          />
          <div className="tasks-form-row">
            <PriorityChoice value={form.priority} onChange={(value) => setForm({ ...form, priority: value })} />
            <AssigneeChoice value={form.assignee} members={members} onChange={(value) => setForm({ ...form, assignee: value })} />
            <input
              className="input tasks-due"
              type="date"
              title="Срок выполнения"
              value={form.due}
              onChange={(event) => setForm({ ...form, due: event.target.value })}
            />
          </div>
          <button
            type="button"
            className="btn-primary tasks-create"
            disabled={creating || !form.title.trim()}
            onClick={() => void create()}
          >
            {creating ? 'Создание...' : 'Создать задачу'}
          </button>
        </div>
      ) : null}
      <div className="tasks-columns">
        {TASK_COLUMNS.map((column) => {
          const inColumn = shown.filter((task) => task.status === column.status);
          return (
            <div key={column.status} className="tasks-column" data-status={column.status}>
              <div className="tasks-column-head">
                <span className="tasks-dot" style={{ background: column.colour }} />
                <span>{column.label}</span>
                <span className="tasks-count">{inColumn.length}</span>
              </div>
              {inColumn.length === 0 ? <div className="org-hint">Нет задач</div> : null}
              {inColumn.map((task) => (
                <TaskCard
                  key={task.id}
                  task={task}
                  orgId={orgId}
                  channelId={channelId}
                  myKey={myKey}
                  members={members}
                  expanded={expanded === task.id}
                  onToggle={() => setExpanded(expanded === task.id ? null : task.id)}
                  onFailure={showFailure}
                />
              ))}
            </div>
          );
        })}
      </div>
    </div>
  );
}
