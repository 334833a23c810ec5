import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { org, orgChannel, orgFile } from '../test/orgFixtures';
import { downloadOrgFile, NOT_A_WEB_ADDRESS } from './fileDownload';
import { fileIcon, formatFileSize, isWebAddress, mayDeleteFile, visibleFiles } from './fileRules';
import { createFileSlice } from './fileSlice';
import { orgEventHandlers } from './orgEvents';
import { createOrgSlice } from './orgSlice';

describe('file sizes', () => {
  it.each([
    [0, '0 Б'],
    [1023, '1023 Б'],
    [1024, '1.0 КБ'],
    [1536, '1.5 КБ'],
    [1048575, '1024.0 КБ'],
    [1048576, '1.0 МБ'],
    [104857600, '100.0 МБ'],
    [1073741824, '1.0 ГБ'],
    [5 * 1073741824, '5.0 ГБ'],
  ])('%i bytes show as %s', (bytes, shown) => expect(formatFileSize(bytes)).toBe(shown));
});

describe('file icons', () => {
  it.each([
    ['image/png', '🖼'],
    ['video/mp4', '🎬'],
    ['audio/mpeg', '🎵'],
    ['application/pdf', '📄'],
    ['application/zip', '📦'],
    ['application/x-rar-compressed', '📦'],
    ['application/x-7z-compressed', '📦'],
    ['application/msword', '📝'],
    // Holds both "document" and "sheet": the rule for "document" comes first.
    ['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', '📝'],
    ['application/vnd.ms-excel', '📊'],
    ['application/vnd.ms-powerpoint', '📋'],
    ['text/plain', '📃'],
    ['application/octet-stream', '📎'],
    ['', '📎'],
  ])('%s shows %s', (type, icon) => expect(fileIcon(type)).toBe(icon));
});

describe('the list rules', () => {
  it('finds by name ignoring case and the blanks around the search', () => {
    const files = [orgFile('1', { original_name: 'Отчёт.PDF' }), orgFile('2', { original_name: 'план.txt' })];
    expect(visibleFiles(files, '  отчёт.pdf ').map((file) => file.id)).toEqual(['1']);
    expect(visibleFiles(files, '   ').map((file) => file.id)).toEqual(['1', '2']);
  });

  it.each([
    ['the uploader', 'peer-key', 'member', true],
    ['an owner', 'my-key', 'owner', true],
    ['an admin', 'my-key', 'admin', true],
    ['another member', 'my-key', 'member', false],
    ['a guest', 'my-key', 'guest', false],
  ])('%s may delete: %s', (_, myKey, role, may) => expect(mayDeleteFile(orgFile('1'), myKey, role)).toBe(may));

  it.each([
    ['https://files.example/a', true],
    ['http://127.0.0.1:9/a', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['data:text/plain,hi', false],
    ['/relative', false],
    ['', false],
  ])('%s is followed: %s', (url, followed) => expect(isWebAddress(url)).toBe(followed));
});

describe('the files of the open channel', () => {
  let bridge: FakeBridge;
  let store: AppStore;
  const state = () => store.getState();
  const ids = () => state().orgFiles.map((file) => file.id);
  const deliver = (event: 'org-file-uploaded' | 'org-file-deleted', payload: unknown) =>
    (orgEventHandlers(store)[event] as (p: unknown) => void)(payload);

  beforeEach(async () => {
    bridge = installFakeBridge()
      .answer('server_get_org_teams', [])
      .answer('server_list_org_members', [])
      .answer('server_get_org_messages', [])
      .answer('server_get_pinned_org_message', null)
      .answer('server_get_active_meeting', null)
      .answer('server_list_channel_files', [orgFile('f2'), orgFile('f1')]);
    store = createAppStore([createOrgSlice, createFileSlice]);
    state().setActiveOrg(org('o1'));
    state().setActiveOrgChannel(orgChannel('c1'));
    await state().loadChannelFiles('o1', 'c1');
  });

  it('loads the first 50 and keeps the list when a load fails', async () => {
    expect(bridge.callsOf('server_list_channel_files')).toEqual([{ orgId: 'o1', channelId: 'c1', limit: 50, offset: 0 }]);
    expect(ids()).toEqual(['f2', 'f1']);
    bridge.fail('server_list_channel_files', 'Not connected');
    await state().loadChannelFiles('o1', 'c1');
    expect(ids()).toEqual(['f2', 'f1']);
    bridge.answer('server_list_channel_files', null);
    await state().loadChannelFiles('o1', 'c1');
    expect(ids()).toEqual([]);
  });

  it('puts an upload first once, also when its live event comes as well', async () => {
    bridge.answer('server_upload_org_file', orgFile('f3'));
    await state().uploadOrgFile('o1', 'c1', 'a.txt', 'text/plain', new Uint8Array([0, 255]));
    expect(bridge.callsOf('server_upload_org_file')).toEqual([
      { orgId: 'o1', channelId: 'c1', fileName: 'a.txt', mimeType: 'text/plain', data: [0, 255] },
    ]);
    deliver('org-file-uploaded', orgFile('f3'));
    expect(ids()).toEqual(['f3', 'f2', 'f1']);
  });

  it('leaves the list as it was when the service refuses a change', async () => {
    bridge.fail('server_upload_org_file', 'Upload failed: too large');
    await expect(state().uploadOrgFile('o1', 'c1', 'a', 'text/plain', new Uint8Array([1]))).rejects.toBe(
      'Upload failed: too large',
    );
    bridge.fail('server_delete_org_file', 'forbidden');
    await expect(state().deleteOrgFile('o1', 'c1', 'f1')).rejects.toBe('forbidden');
    expect(ids()).toEqual(['f2', 'f1']);
    bridge.answer('server_delete_org_file', null);
    await state().deleteOrgFile('o1', 'c1', 'f1');
    expect(ids()).toEqual(['f2']);
  });

  it('applies the live events of the open channel only', () => {
    deliver('org-file-uploaded', orgFile('x', { channel_id: 'c2' }));
    deliver('org-file-deleted', { file_id: 'f2', channel_id: 'c2' });
    expect(ids()).toEqual(['f2', 'f1']);
    deliver('org-file-uploaded', orgFile('f1', { original_name: 'renamed' }));
    deliver('org-file-deleted', { file_id: 'f2', channel_id: 'c1' });
    expect(state().orgFiles.map((file) => file.original_name)).toEqual(['renamed']);
  });

  it('drops an answer that comes after another channel was opened', async () => {
    const late = deferred<unknown>();
    bridge.answer('server_list_channel_files', () => late.promise);
    const load = state().loadChannelFiles('o1', 'c1');
    state().setActiveOrgChannel(orgChannel('c2'));
    late.resolve([orgFile('late')]);
    await load;
    await settle();
    expect(ids()).not.toContain('late');
  });
});

describe('downloading a file', () => {
  it('saves the bytes the native side fetched under a sanitised name', async () => {
    const bridge = installFakeBridge().answer('server_get_org_file_content', ({ url }: { url: string }) =>
      url.endsWith('/2') ? '' : url.endsWith('/3') ? 'not base64!' : 'aGk=',
    );
    const saved: Array<{ download: string; type: string; size: number }> = [];
    const blobs = new Map<string, Blob>();
    // jsdom has no object URLs: these stand-ins keep each blob by its address.
    const { createObjectURL, revokeObjectURL } = URL;
    URL.createObjectURL = (blob: Blob | MediaSource) => {
      const url = `blob:test/${blobs.size}`;
      blobs.set(url, blob as Blob);
      return url;
    };
    URL.revokeObjectURL = () => {};
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      const blob = blobs.get(this.getAttribute('href') ?? '');
      saved.push({ download: this.download, type: blob?.type ?? 'no blob', size: blob?.size ?? -1 });
    });
    await downloadOrgFile(orgFile('1', { original_name: '../../.bashrc', mime_type: 'text/plain' }));
    await downloadOrgFile(orgFile('2', { original_name: 'empty.bin', mime_type: 'not a type' }));
    await expect(downloadOrgFile(orgFile('3', { original_name: 'bad.txt' }))).rejects.toBe('Не удалось прочитать файл');
    // The addresses are given back on the next turn of the loop.
    await new Promise((resolve) => setTimeout(resolve, 0));
    click.mockRestore();
    Object.assign(URL, { createObjectURL, revokeObjectURL });
    expect(bridge.callsOf('server_get_org_file_content')).toEqual([
      { url: 'http://127.0.0.1:1/api/v1/org-files/1' },
      { url: 'http://127.0.0.1:1/api/v1/org-files/2' },
      { url: 'http://127.0.0.1:1/api/v1/org-files/3' },
    ]);
    // "hi" is two bytes; no data: address is ever followed.
    expect(saved).toEqual([
      { download: 'bashrc', type: 'text/plain', size: 2 },
      { download: 'empty.bin', type: 'application/octet-stream', size: 0 },
    ]);
  });

  it('follows no address that is not a web address', async () => {
    const bridge = installFakeBridge();
    await expect(downloadOrgFile(orgFile('1', { url: 'javascript:alert(1)' }))).rejects.toBe(NOT_A_WEB_ADDRESS);
    expect(bridge.calls).toEqual([]);
  });
});
