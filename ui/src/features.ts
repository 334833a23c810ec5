// The feature folders of this build, wired in here and nowhere else: the views
// each of them hands the shell and the slices each adds to a window's store.
// The shell and the views that place others know only the slots
// (viewSlots/shellViews.ts), the store only the slice type (AppSlice).
// The pages and views load on demand, as chunks of their own; the tab bar, part
// of the main page's first screen, comes with the entry.
import { heldCallCandidateEvents } from './calls/heldCallCandidates';
import { channelEventHandlers } from './channels/channelEvents';
import { createChannelSlice } from './channels/channelSlice';
import { createInvitationLinkSlice, invitationLinkEvents } from './contacts/invitationLinkSlice';
import { createShopSlice } from './shop/shopSlice';
import { createCalendarSlice } from './org/calendarSlice';
import { createFileSlice } from './org/fileSlice';
import { orgEventHandlers } from './org/orgEvents';
import { createOrgSlice } from './org/orgSlice';
import { createTaskSlice } from './org/taskSlice';
import type { FeatureEventHandlers } from './shell/eventWiring';
import type { AppSlice } from './store/appStore';
import { MeetingHost } from './meetings/MeetingHost';
import { MeetingWindowSlot } from './meetings/MeetingWindowSlot';
import { ChatTabBar } from './tabs/ChatTabBar';
import { lazyView } from './viewSlots/lazyView';
import type { ShellViews } from './viewSlots/shellViews';

export function buildShellViews(): ShellViews {
  return {
    pages: {
      onboarding: lazyView(() => import('./onboarding/OnboardingPage').then((module) => module.OnboardingPage)),
      main: lazyView(() => import('./layout/MainLayout').then((module) => module.MainLayout)),
      settings: lazyView(() => import('./settings/SettingsPage').then((module) => module.SettingsPage)),
    },
    // The pane of the main page's open chat and the whole of a chat pop-out.
    chatView: lazyView(() => import('./chat/ChatView').then((module) => module.ChatView)),
    fileTransferWindow: lazyView(() => import('./transfers/FileTransferWindow').then((module) => module.FileTransferWindow)),
    chatTabBar: ChatTabBar,
    globalSearch: lazyView(() => import('./search/GlobalSearch').then((module) => module.GlobalSearch)),
    hotkeyHelp: lazyView(() => import('./search/HotkeyHelp').then((module) => module.HotkeyHelp)),
    contactMenu: lazyView(() => import('./profile/ContactMenu').then((module) => module.ContactMenu)),
    contactProfile: lazyView(() => import('./profile/ContactProfile').then((module) => module.ContactProfile)),
    createGroupDialog: lazyView(() => import('./groups/CreateGroupDialog').then((module) => module.CreateGroupDialog)),
    callOverlay: lazyView(() => import('./calls/CallOverlay').then((module) => module.CallOverlay)),
    // Small, and waits for an opened meeting before it loads the window's code.
    meetingHost: MeetingHost,
    meetingWindow: MeetingWindowSlot,
    channelList: lazyView(() => import('./channels/ChannelList').then((module) => module.ChannelList)),
    createChannelDialog: lazyView(() => import('./channels/CreateChannelDialog').then((module) => module.CreateChannelDialog)),
    channelView: lazyView(() => import('./channels/ChannelView').then((module) => module.ChannelView)),
    supportPane: lazyView(() => import('./support/SupportPane').then((module) => module.SupportPane)),
    storePage: lazyView(() => import('./shop/StorePage').then((module) => module.StorePage)),
    stickerPicker: lazyView(() => import('./shop/StickerPicker').then((module) => module.StickerPicker)),
    linkPreviewCard: lazyView(() => import('./previews/LinkPreviewCard').then((module) => module.LinkPreviewCard)),
    orgRail: lazyView(() => import('./org/OrgRailGroup').then((module) => module.OrgRailGroup)),
    orgSidebar: lazyView(() => import('./org/OrgSidebar').then((module) => module.OrgSidebar)),
    orgChannelView: lazyView(() => import('./org/OrgChannelView').then((module) => module.OrgChannelView)),
    peoplePane: lazyView(() => import('./org/PeoplePane').then((module) => module.PeoplePane)),
    tasksBoard: lazyView(() => import('./org/TasksBoard').then((module) => module.TasksBoard)),
    channelFilesPane: lazyView(() => import('./org/ChannelFilesPane').then((module) => module.ChannelFilesPane)),
    orgCalendar: lazyView(() => import('./org/CalendarView').then((module) => module.CalendarView)),
  };
}

export const featureSlices: readonly AppSlice[] = [
  createChannelSlice,
  createInvitationLinkSlice,
  createShopSlice,
  createOrgSlice,
  createTaskSlice,
  createFileSlice,
  createCalendarSlice,
];

export const featureEvents: readonly FeatureEventHandlers[] = [
  channelEventHandlers,
  orgEventHandlers,
  invitationLinkEvents,
  heldCallCandidateEvents,
];
