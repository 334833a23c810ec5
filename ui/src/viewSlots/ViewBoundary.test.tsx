import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { withViewBoundaries } from './guardedViews';
import { lazyView } from './lazyView';

afterEach(cleanup);

// A list keyed by its records' ids, as the message lists are: an id that is an
// object makes React's key conversion throw while drawing.
let records: Array<{ id: unknown; text: string }> = [];
const RecordList = () => (
  <ul>
    {records.map((record) => (
      <li key={record.id as string}>{record.text}</li>
    ))}
  </ul>
);
const Neighbour = () => <p>соседний вид</p>;

describe('view boundaries', () => {
  it('keeps a view that fails to draw from blanking the others, and draws it again on request', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    records = [{ id: { toString: 'x' }, text: 'плохая запись' }];
    const views = withViewBoundaries({ pages: { main: RecordList }, chatView: Neighbour });
    const Main = views.pages.main!;
    const Chat = views.chatView!;
    render(
      <>
        <Main />
        <Chat />
      </>,
    );
    expect(screen.getByRole('alert').textContent).toContain('Не удалось показать этот раздел.');
    expect(screen.getByText('соседний вид')).toBeTruthy();

    records = [{ id: 'm1', text: 'хорошая запись' }];
    fireEvent.click(screen.getByRole('button', { name: 'Показать снова' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('хорошая запись')).toBeTruthy();
    vi.restoreAllMocks();
  });

  it('shows a lazy view whose code failed to load as failed, and loads it again on request', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = vi
      .fn<() => Promise<() => React.JSX.Element>>()
      .mockRejectedValueOnce(new Error('chunk missing'))
      .mockResolvedValue(() => <p>загруженный вид</p>);
    const { pages } = withViewBoundaries({ pages: { settings: lazyView(load) } });
    const Settings = pages.settings!;
    render(<Settings />);
    await act(async () => {});
    expect(screen.getByRole('alert')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Показать снова' }));
    await act(async () => {});
    expect(screen.getByText('загруженный вид')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
    vi.restoreAllMocks();
  });
});
