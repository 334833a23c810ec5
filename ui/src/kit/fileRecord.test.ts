// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { downloadName, fileDataUrl, parseFileRecord, safeMimeType } from './fileRecord';

describe('file records from peers', () => {
  const mimeCases: Array<[string, string]> = [
    ['image/png', 'image/png'],
    ['Audio/WebM;codecs=opus', 'audio/webm'],
    ['text/html"><script>', 'application/octet-stream'],
    ['image', 'application/octet-stream'],
    ['', 'application/octet-stream'],
    ['image/png\nX: y', 'application/octet-stream'],
  ];
  for (const [given, used] of mimeCases)
    it(`type ${JSON.stringify(given)} → ${used}`, () => expect(safeMimeType(given)).toBe(used));

  const nameCases: Array<[string, string]> = [
    ['report.pdf', 'report.pdf'],
    ['../../.bashrc', 'bashrc'],
    ['C:\\Users\\x\\evil.exe', 'evil.exe'],
    ['...', 'file'],
    ['.hidden', 'hidden'],
    ['a\u0000b\u001f.txt', 'ab.txt'],
    [`${'я'.repeat(300)}.tar.gz`, `${'я'.repeat(117)}.gz`],
  ];
  for (const [given, saved] of nameCases)
    it(`name ${JSON.stringify(given.slice(0, 20))} → ${saved.slice(0, 20)}`, () => expect(downloadName(given)).toBe(saved));

  it('parses records and refuses what is not one', () => {
    expect(parseFileRecord('{"file_name":"a.png","mime_type":"image/png","data":"AAAA"}')).toEqual({
      file_name: 'a.png',
      mime_type: 'image/png',
      data: 'AAAA',
    });
    expect(parseFileRecord('[Сообщение удалено]')).toBeNull();
    expect(parseFileRecord('[1,2]')).toBeNull();
    expect(parseFileRecord('{"file_name":5}')).toEqual({ file_name: '', mime_type: '', data: '' });
  });

  it('builds data addresses only from base64 data', () => {
    expect(fileDataUrl({ file_name: 'a', mime_type: 'text/html', data: 'PGI+' })).toBe('data:text/html;base64,PGI+');
    expect(fileDataUrl({ file_name: 'a', mime_type: 'image/png', data: 'AA"><x' })).toBeNull();
    expect(fileDataUrl({ file_name: 'a', mime_type: 'image/png', data: '' })).toBeNull();
  });
});
