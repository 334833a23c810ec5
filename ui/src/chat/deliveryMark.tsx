import type { MessageStatus } from '../native/records';

export type MarkShape = 'single' | 'double' | 'clock' | 'cross';

export interface DeliveryMarkInfo {
  className: string;
  title: string;
  shape: MarkShape;
}

export function deliveryMarkOf(status: MessageStatus | string): DeliveryMarkInfo {
  switch (status) {
    case 'read':
      return { className: 'read', title: 'Прочитано', shape: 'double' };
    case 'delivered':
      return { className: 'delivered', title: 'Доставлено', shape: 'double' };
    case 'queued':
      return { className: 'queued', title: 'В очереди', shape: 'clock' };
    case 'failed':
      return { className: 'failed', title: 'Не доставлено', shape: 'cross' };
    default:
      return { className: 'sent', title: 'Отправлено', shape: 'single' };
  }
}

const stroke = {
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 1.6,
  strokeLinecap: 'round',
  strokeLinejoin: 'round',
} as const;

function shapePaths(shape: MarkShape) {
  switch (shape) {
    case 'single':
      return <path d="M4 6 L7 9 L13 2" {...stroke} />;
    case 'double':
      return (
        <>
          <path d="M1 6 L4 9 L9 3" {...stroke} />
          <path d="M5 6 L8 9 L15 2" {...stroke} />
        </>
      );
    case 'clock':
      return (
        <>
          <circle cx="8" cy="5.5" r="4.5" {...stroke} />
          <path d="M8 3 L8 5.5 L10 6.5" {...stroke} />
        </>
      );
    case 'cross':
      return (
        <>
          <circle cx="8" cy="5.5" r="4.5" {...stroke} />
          <path d="M8 3 L8 6" {...stroke} />
          <path d="M8 8 L8 8.2" {...stroke} />
        </>
      );
  }
}

export function DeliveryMark({ status }: { status: MessageStatus | string }) {
  const mark = deliveryMarkOf(status);
  return (
    <svg
      className={`bubble-tick ${mark.className}`}
      viewBox="0 0 16 11"
      width={16}
      height={11}
      role="img"
      aria-label={mark.title}
    >
      <title>{mark.title}</title>
      {shapePaths(mark.shape)}
    </svg>
  );
}
