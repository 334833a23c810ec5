// The tasks of the open channel's board. Changes go to the service; the list
// follows the live "org-task-update" events (or the next load).
import * as commands from '../native/orgCommands';
import type { OrgTask, OrgTaskFields } from '../native/orgRecords';
import type { AppSlice } from '../store/appStore';
import { createLoadOrder } from '../store/loadOrder';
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

export const createTaskSlice: AppSlice<TaskSlice> = (set, get) => {
  // A list read before a live change never undoes it.
  const loads = createLoadOrder<OrgTask[]>();
  const updateTasks = (change: (tasks: OrgTask[]) => OrgTask[]) => {
    loads.change(change);
    set((state) => ({ orgTasks: change(state.orgTasks) }));
  };

  return {
    orgTasks: [],

    loadOrgTasks: async (orgId, channelId) => {
      const ticket = loads.begin();
      try {
        const tasks = readList(await commands.serverListOrgTasks({ orgId, channelId }), readOrgTask);
        // A board of another channel asked meanwhile: its list stands.
        const shown = get().activeOrgChannel?.id === channelId ? loads.settle(ticket, tasks) : undefined;
        if (shown) set({ orgTasks: shown });
      } catch {
        // The board keeps what it shows.
        loads.fail(ticket);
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
        updateTasks((tasks) => tasks.filter((task) => task.id !== taskId));
        return;
      }
      const task = readOrgTask(payload);
      if (!task) return;
      updateTasks((tasks) => (type === 'org_task_created' ? withAppended(tasks, task) : replaceById(tasks, task)));
    },
  };
};
