// The slots in which the shell and the views that place others (the main
// layout, the sidebar) show the views of this build. Only their types live
// here: the views come from the feature folders, gathered in features.ts, so
// nothing here depends on a view. A slot stays empty until its view lands, and
// navigating to a page without a view keeps the current page.
import type { ComponentType } from 'react';
import type { OrgMeeting } from '../native/orgRecords';
import type { Contact, ServerSticker, SignedDescription } from '../native/records';
import type { Page } from '../store/types';

export interface IncomingCall {
  fromPk: string;
  fromName: string;
  callType: string;
  offer: SignedDescription | undefined;
  // The native side's verdict on the offer's signature, as it came
  // (calls/callSignature.ts reads it).
  verdict: string | undefined;
}

// A call the user starts from a direct chat.
export interface OutgoingCall {
  toPk: string;
  toName: string;
  callType: 'audio' | 'video';
}

export type CallOverlayProps = ({ call: IncomingCall; outgoing?: undefined } | { outgoing: OutgoingCall; call?: undefined }) & {
  onClose(outcome?: CallOutcome): void;
};

// How a call ended: `missed`, an incoming call that ended before the user
// answered it; `declined` by the peer; `unanswered` when the ring timed out.
export type CallOutcome = 'missed' | 'declined' | 'unanswered' | 'done';

// One row of the keyboard help: the keys as they are drawn and what they do.
export interface Shortcut {
  keys: readonly string[];
  description: string;
}

// The organisation section's content views; "activity" shows the channel view.
export type OrgView = 'channel' | 'activity' | 'people' | 'calendar';

export interface OrgRailProps {
  // Whether the section "orgs" is shown: only then is an organisation highlighted.
  sectionActive: boolean;
  // Called after an organisation's button has made it the active one.
  onOpenOrg(): void;
}

export interface OrgSidebarProps {
  view: OrgView;
  onShowView(view: OrgView): void;
  // Called after a channel was chosen.
  onChannel(): void;
}

// What the channel view hands the views of its tabs and its meeting.
export interface TasksBoardProps {
  orgId: string;
  channelId: string;
}
export interface ChannelFilesPaneProps {
  orgId: string;
  channelId: string;
  myKey: string;
  myRole: string;
}
export interface MeetingWindowProps {
  orgId: string;
  meeting: OrgMeeting;
  onLeave(): void;
}

export interface ShellViews {
  pages: Partial<Record<Page, ComponentType>>;
  // The chat shown by a pop-out window.
  chatView?: ComponentType;
  // One call each: the shell's for an incoming call, the chat view's for one it starts.
  callOverlay?: ComponentType<CallOverlayProps>;
  // Shows the window of the meeting that meetings/meetingOpener.ts opened.
  meetingHost?: ComponentType;
  // The help lists the shortcuts the window really binds, handed to it by App.
  hotkeyHelp?: ComponentType<{ shortcuts: readonly Shortcut[]; onClose(): void }>;
  globalSearch?: ComponentType<{ onClose(): void }>;
  // The main layout's content and the sidebar's dialogs; each part is shown, and
  // the button that opens it offered, once its view is here.
  chatTabBar?: ComponentType;
  supportPane?: ComponentType<{ visible: boolean; onUnreadReply(): void }>;
  createGroupDialog?: ComponentType<{ onClose(): void }>;
  channelList?: ComponentType<{ onCreateChannel(): void; onNavigate(): void }>;
  createChannelDialog?: ComponentType<{ onClose(): void }>;
  // The open public channel, while no chat is open; draws nothing without one.
  channelView?: ComponentType;
  storePage?: ComponentType<{ onClose(): void }>;
  // The composer's sticker panel and the card under a message's first web address.
  stickerPicker?: ComponentType<{ onChoose(sticker: ServerSticker): void; onClose(): void }>;
  linkPreviewCard?: ComponentType<{ url: string; isMine: boolean }>;
  contactMenu?: ComponentType<ContactMenuProps>;
  contactProfile?: ComponentType<{ contact: Contact; onClose(): void }>;
  fileTransferWindow?: ComponentType<{ onClose(): void }>;
  // The organisation workspace: the rail's organisations, the section's sidebar
  // and content views, and what the channel view places in its tabs and over it.
  orgRail?: ComponentType<OrgRailProps>;
  orgSidebar?: ComponentType<OrgSidebarProps>;
  orgChannelView?: ComponentType;
  peoplePane?: ComponentType;
  orgCalendar?: ComponentType;
  tasksBoard?: ComponentType<TasksBoardProps>;
  channelFilesPane?: ComponentType<ChannelFilesPaneProps>;
  meetingWindow?: ComponentType<MeetingWindowProps>;
}

export interface ContactMenuProps {
  contact: Contact;
  x: number;
  y: number;
  onClose(): void;
  onOpenChat(): void;
  onViewProfile(): void;
  onToggleFavorite(): void;
  onDelete(): void;
}
