// Operations on the calling window, checked by the shell against the grant.
import { invoke } from './ipc';

export const minimizeWindow = () => invoke('plugin:window|minimize');
export const toggleMaximizeWindow = () => invoke('plugin:window|toggle_maximize');
export const closeWindow = () => invoke('plugin:window|close');
export const startDraggingWindow = () => invoke('plugin:window|start_dragging');
