import { describe, expect, it } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';

describe('shell services loaded on first use', () => {
  it('sends a desktop notification with its title and body', async () => {
    const bridge = installFakeBridge().answer('plugin:notification|notify', null);
    const { sendNotification } = await import('./notification');
    await sendNotification({ title: '🔔 Жужжалка!', body: 'Друг вас разбудил!' });
    expect(bridge.calls).toEqual([
      { cmd: 'plugin:notification|notify', args: { title: '🔔 Жужжалка!', body: 'Друг вас разбудил!' } },
    ]);
  });

  it.each<[string, string | undefined, Record<string, string>]>([
    ['https://example.org/a', undefined, { url: 'https://example.org/a' }],
    ['mailto:me@example.org', 'thunderbird', { url: 'mailto:me@example.org', with: 'thunderbird' }],
  ])('opens %s in the system browser', async (url, openWith, expected) => {
    const bridge = installFakeBridge().answer('plugin:opener|open_url', null);
    const { openUrl } = await import('./opener');
    await openUrl(url, openWith);
    expect(bridge.callsOf('plugin:opener|open_url')).toEqual([expected]);
  });

  it('passes the shell refusal on to the caller', async () => {
    installFakeBridge().fail('plugin:opener|open_url', 'operation `plugin:opener|open_url` is not allowed');
    const { openUrl } = await import('./opener');
    await expect(openUrl('file:///etc/passwd')).rejects.toBe('operation `plugin:opener|open_url` is not allowed');
  });
});
