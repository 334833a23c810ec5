// The composer's text, kept per chat as a draft: the draft of the chat left
// behind is saved, the one of the chat opened comes back.
import { useEffect, useRef, useState } from 'react';
import { loadDraft, saveDraft } from '../local/drafts';
import type { Chat } from '../native/records';
import { isStoredChatId } from '../store/selection';

export function useDraft(chat: Chat) {
  const [text, setText] = useState('');
  // What the switch to another chat saves: the effect that saves it sees no newer render.
  const latestText = useRef('');
  const heldChatId = useRef<number | null>(null);
  const heldPeerKey = useRef<string | null>(null);

  const change = (value: string) => {
    latestText.current = value;
    setText(value);
  };

  useEffect(() => {
    const previous = heldChatId.current;
    if (previous !== null && isStoredChatId(previous)) saveDraft(previous, latestText.current);
    // A new contact's placeholder that a first file turned into the stored chat
    // is the same conversation: what is typed there stays.
    const adopted = previous !== null && !isStoredChatId(previous) && heldPeerKey.current === chat.peer_key;
    heldChatId.current = chat.id;
    heldPeerKey.current = chat.peer_key;
    if (!adopted) change(isStoredChatId(chat.id) ? loadDraft(chat.id) : '');
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a switch of chat only; the peer key is read to tell a placeholder adopted
  }, [chat.id]);

  // The stored draft goes with the text: emptied by the user, or sent.
  const forget = () => {
    if (isStoredChatId(chat.id)) saveDraft(chat.id, '');
  };

  return { text, change, forget };
}
