// A channel file saved the way a chat's file is: its bytes, fetched by the native
// side from the service, go to the web view as a data: download under a
// sanitised name, which the shell puts into the download folder without
// replacing anything.
import { startDownload } from '../kit/download';
import { downloadName, fileDataUrl } from '../kit/fileRecord';
import * as commands from '../native/orgCommands';
import type { OrgFile } from '../native/orgRecords';
import { isWebAddress } from './fileRules';

export const NOT_A_WEB_ADDRESS = 'Файл недоступен по этому адресу';
const UNREADABLE = 'Не удалось прочитать файл';
const EMPTY_FILE = 'data:application/octet-stream;base64,';

export async function downloadOrgFile(file: OrgFile): Promise<void> {
  if (!isWebAddress(file.url)) throw NOT_A_WEB_ADDRESS;
  const data = await commands.serverGetOrgFileContent(file.url);
  const name = downloadName(file.original_name);
  // An empty file has no base64 text, which a data: address still carries.
  const href = data === '' ? EMPTY_FILE : fileDataUrl({ file_name: name, mime_type: file.mime_type, data });
  if (href === null) throw UNREADABLE;
  startDownload(name, href);
}
