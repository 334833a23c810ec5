import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { TitleBar } from './TitleBar';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
  for (const op of ['minimize', 'toggle_maximize', 'close', 'start_dragging']) bridge.answer(`plugin:window|${op}`, null);
});
afterEach(cleanup);

const operations = () => bridge.calls.map((call) => call.cmd);

describe('title bar', () => {
  it('shows the default title or the given one', () => {
    render(<TitleBar />);
    render(<TitleBar title="Лумора — чат" />);
    expect(screen.getByText('Лумора')).toBeTruthy();
    expect(screen.getByText('Лумора — чат')).toBeTruthy();
  });

  it.each([
    ['Свернуть', 'plugin:window|minimize'],
    ['Развернуть', 'plugin:window|toggle_maximize'],
    ['Закрыть', 'plugin:window|close'],
  ])('the button %s runs %s and does not start a drag', async (label, operation) => {
    render(<TitleBar />);
    const button = screen.getByTitle(label);
    fireEvent.mouseDown(button, { button: 0 });
    fireEvent.click(button);
    await settle();
    expect(operations()).toEqual([operation]);
  });

  it.each([
    [0, ['plugin:window|start_dragging']],
    [2, []],
  ])('pressing mouse button %i on the bar drags the window: %j', async (mouseButton, expected) => {
    render(<TitleBar />);
    fireEvent.mouseDown(screen.getByText('Лумора').parentElement!, { button: mouseButton });
    await settle();
    expect(operations()).toEqual(expected);
  });

  it('ignores a refused window operation', async () => {
    bridge.fail('plugin:window|close', 'operation `plugin:window|close` is not allowed');
    render(<TitleBar />);
    fireEvent.click(screen.getByTitle('Закрыть'));
    await settle();
    expect(operations()).toEqual(['plugin:window|close']);
  });
});
