// The status labels of the member rows; a status outside the table has none.
const LABELS: Readonly<Record<string, string>> = {
  online: 'В сети',
  away: 'Отошёл',
  na: 'Недоступен',
  dnd: 'Не беспокоить',
  invisible: 'Невидимка',
  offline: 'Не в сети',
};

export const memberStatusLabel = (status: string): string => LABELS[status] ?? '';
