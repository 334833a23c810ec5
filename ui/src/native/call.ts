// The two kinds of native command, named where each wrapper is declared so the
// bridge's contract test can hold them to the native command table. A synchronous
// command runs on the native main thread and is answered at once, in the order the
// page sent it; an asynchronous one runs as a task, and its answer may come after
// those of commands sent later.
import { invoke, type CommandArgs } from '../bridge/ipc';

export const callSync = <T>(cmd: string, args?: CommandArgs): Promise<T> => invoke<T>(cmd, args);
export const callAsync = <T>(cmd: string, args?: CommandArgs): Promise<T> => invoke<T>(cmd, args);
