// Places the chat view in the shell: the pane of the main page's open chat and
// the whole of a chat pop-out.
import { shellViews } from '../shell/views';
import { ChatView } from './ChatView';

shellViews.chatView = ChatView;
