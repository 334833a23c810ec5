// The tasks of the open channel's board. Changes go to the service; the list
// follows the live "org-task-update" events (or the next load).
import * as commands from '../native/orgCommands';
import type { OrgTask, OrgTaskFields } from '../native/orgRecords';
import type { AppSlice } from '../store/appStore';
import { isRecord, replaceById, withAppended } from './listRules';
import { readOrgTask } from './orgWorkReaders';
import { readList } from './recordReader';

export interface TaskSlice {
  orgTasks: OrgTask[];
  loadOrgTasks(orgId: string, channelId: string): Promise<void>;
  createOrgTask(orgId: string, channelId: string, payload: OrgTaskFields): Promise<void>;
  updateOrgTask(orgId: string, channelId: string, taskId: string, payload: OrgTaskFields): Promise<void>;
  deleteOrgTask(orgId: string, channelId: string, taskId: string): Promise<void>;
  onWsTaskUpdate(type: string, payload: unknown): void;
}

declare module '../store/types' {
  interface AppState extends TaskSlice {}
}

export const createTaskSlice: AppSlice<TaskSlice> = (set, get) => ({
  orgTasks: [],

  loadOrgTasks: async (orgId, channelId) => {
    try {
      const tasks = readList(await commands.serverListOrgTasks({ orgId, channelId }), readOrgTask);
      // A board of another channel asked meanwhile: its list stands.
      if (get().activeOrgChannel?.id === channelId) set({ orgTasks: tasks });
    } catch {
      // The board keeps what it shows.
    }
  },

  createOrgTask: async (orgId, channelId, payload) => {
    await commands.serverCreateOrgTask({ orgId, channelId }, payload);
  },

  updateOrgTask: async (orgId, channelId, taskId, payload) => {
    await commands.serverUpdateOrgTask({ orgId, channelId }, taskId, payload);
  },

  deleteOrgTask: async (orgId, channelId, taskId) => {
    await commands.serverDeleteOrgTask({ orgId, channelId }, taskId);
  },

  onWsTaskUpdate: (type, payload) => {
    if (!isRecord(payload)) return;
    if (type === 'org_task_deleted') {
      const { task_id: taskId } = payload as { task_id?: string };
      set((state) => ({ orgTasks: state.orgTasks.filter((task) => task.id !== taskId) }));
      return;
    }
    const task = readOrgTask(payload);
    if (!task) return;
    set((state) => ({
      orgTasks: type === 'org_task_created' ? withAppended(state.orgTasks, task) : replaceById(state.orgTasks, task),
    }));
  },
});
