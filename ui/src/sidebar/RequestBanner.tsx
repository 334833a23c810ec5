import type { ContactRequest } from '../native/records';

export function RequestBanner({ request, onOpen }: { request: ContactRequest; onOpen(): void }) {
  return (
    <button type="button" className="request-banner" onClick={onOpen}>
      <span className="request-banner-dot" />
      <span className="request-banner-text">
        <b>
          <bdi>{request.nickname}</bdi>
        </b>{' '}
        хочет добавить вас
      </span>
      <span className="request-banner-open">Открыть</span>
    </button>
  );
}
