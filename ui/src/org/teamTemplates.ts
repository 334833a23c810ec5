// The templates a new team starts from: the channels created with it.
export interface TeamTemplate {
  id: string;
  icon: string;
  label: string;
  description: string;
  channels: readonly string[];
}

export const TEAM_TEMPLATES: readonly TeamTemplate[] = [
  { id: 'empty', icon: '📂', label: 'Пустая', description: 'Только #general', channels: [] },
  {
    id: 'dev',
    icon: '💻',
    label: 'Разработка',
    description: '#задачи #код #ревью #релизы',
    channels: ['задачи', 'код', 'ревью', 'релизы'],
  },
  {
    id: 'marketing',
    icon: '📣',
    label: 'Маркетинг',
    description: '#кампании #контент #аналитика',
    channels: ['кампании', 'контент', 'аналитика'],
  },
  {
    id: 'project',
    icon: '🗂️',
    label: 'Проект',
    description: '#планирование #задачи #отчёты',
    channels: ['планирование', 'задачи', 'отчёты'],
  },
];

export const CHANNEL_TYPES: ReadonlyArray<{ type: string; label: string }> = [
  { type: 'text', label: 'Текстовый' },
  { type: 'general', label: 'Основной' },
  { type: 'announcements', label: 'Объявления' },
  { type: 'tasks', label: 'Задачи' },
  { type: 'files', label: 'Файлы' },
];
