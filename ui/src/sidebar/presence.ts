// The user's own presence choices: labels and dot colours of the status button
// and menu.
export const OWN_STATUSES = ['online', 'away', 'dnd', 'na', 'invisible'] as const;

const LABELS: Record<string, [string, string]> = {
  online: ['В сети', 'var(--online)'],
  away: ['Отошёл', 'var(--away)'],
  dnd: ['Не беспокоить', 'var(--busy)'],
  na: ['Недоступен', 'var(--offline)'],
  invisible: ['Невидимка', 'var(--text-muted)'],
};

export const statusLabel = (status: string) => LABELS[status]?.[0] ?? status;
export const statusDotColor = (status: string) => LABELS[status]?.[1] ?? 'var(--offline)';

export const PRESET_STATUS_TEXTS = ['На работе', 'Обедаю', 'Занят', 'В отпуске', 'На созвоне', 'Кодю'];
