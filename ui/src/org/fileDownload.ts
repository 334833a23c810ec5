// A channel file saved the way a chat's file is: its bytes, fetched by the native
// side from the service, go to the web view as a blob: download under a
// sanitised name, which the shell puts into the download folder without
// replacing anything.
import { downloadBase64 } from '../kit/download';
import { downloadName } from '../kit/fileRecord';
import * as commands from '../native/orgCommands';
import type { OrgFile } from '../native/orgRecords';
import { isWebAddress } from './fileRules';

export const NOT_A_WEB_ADDRESS = 'Файл недоступен по этому адресу';
const UNREADABLE = 'Не удалось прочитать файл';

export async function downloadOrgFile(file: OrgFile): Promise<void> {
  if (!isWebAddress(file.url)) throw NOT_A_WEB_ADDRESS;
  const data = await commands.serverGetOrgFileContent(file.url);
  if (!downloadBase64(downloadName(file.original_name), file.mime_type, data)) throw UNREADABLE;
}
