// The files of the open channel's pane. The list follows the service: an upload
// or a deletion changes it once the service has taken it, and the live
// "org-file-*" events bring the other members' changes.
import * as commands from '../native/orgCommands';
import type { OrgFile } from '../native/orgRecords';
import type { AppSlice } from '../store/appStore';
import { recordOrFail, withItemFirst } from './listRules';
import { readOrgFile } from './orgWorkReaders';
import { readList } from './recordReader';

export const FILE_PAGE = 50;

export interface OrgFileDeletedUpdate {
  file_id: string;
  channel_id: string;
}

export interface FileSlice {
  orgFiles: OrgFile[];
  loadChannelFiles(orgId: string, channelId: string, limit?: number, offset?: number): Promise<void>;
  uploadOrgFile(orgId: string, channelId: string, fileName: string, mimeType: string, bytes: Uint8Array): Promise<OrgFile>;
  deleteOrgFile(orgId: string, channelId: string, fileId: string): Promise<void>;
  // The files of every channel of the organisation; the store keeps none of them.
  listAllOrgFiles(orgId: string, limit?: number, offset?: number): Promise<OrgFile[]>;
  onWsFileUploaded(file: OrgFile): void;
  onWsFileDeleted(update: OrgFileDeletedUpdate): void;
}

declare module '../store/types' {
  interface AppState extends FileSlice {}
}

export const createFileSlice: AppSlice<FileSlice> = (set, get) => {
  const channelStillOpen = (channelId: string) => get().activeOrgChannel?.id === channelId;
  const dropFile = (fileId: string) => set((state) => ({ orgFiles: state.orgFiles.filter((file) => file.id !== fileId) }));

  return {
    orgFiles: [],

    loadChannelFiles: async (orgId, channelId, limit = FILE_PAGE, offset = 0) => {
      try {
        const files = readList(await commands.serverListChannelFiles({ orgId, channelId }, limit, offset), readOrgFile);
        if (channelStillOpen(channelId)) set({ orgFiles: files });
      } catch {
        // The pane keeps what it lists.
      }
    },

    uploadOrgFile: async (orgId, channelId, fileName, mimeType, bytes) => {
      const file = recordOrFail(
        readOrgFile(await commands.serverUploadOrgFile({ orgId, channelId }, fileName, mimeType, Array.from(bytes))),
      );
      // The service's broadcast of the same file may have come first.
      if (channelStillOpen(channelId)) set((state) => ({ orgFiles: withItemFirst(state.orgFiles, file) }));
      return file;
    },

    deleteOrgFile: async (orgId, channelId, fileId) => {
      await commands.serverDeleteOrgFile({ orgId, channelId }, fileId);
      dropFile(fileId);
    },

    listAllOrgFiles: async (orgId, limit = FILE_PAGE, offset = 0) =>
      readList(await commands.serverListAllOrgFiles(orgId, limit, offset), readOrgFile),

    onWsFileUploaded: (received) => {
      const file = readOrgFile(received);
      if (!file || !channelStillOpen(file.channel_id)) return;
      set((state) => ({ orgFiles: withItemFirst(state.orgFiles, file) }));
    },

    onWsFileDeleted: ({ file_id: fileId, channel_id: channelId }) => {
      if (channelStillOpen(channelId)) dropFile(fileId);
    },
  };
};
