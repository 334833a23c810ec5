// The composer's text, kept per chat as a draft: the draft of the chat left
// behind is saved, the one of the chat opened comes back. Drafts live in the
// encrypted database (see local/drafts.ts), so a chat's draft arrives a moment
// after the switch.
import { useEffect, useRef, useState } from 'react';
import { loadDraft, saveDraft } from '../local/drafts';
import type { Chat } from '../native/records';
import { isStoredChatId } from '../store/selection';

const ignore = () => {};

export function useDraft(chat: Chat) {
  const [text, setText] = useState('');
  // What the switch to another chat saves: the effect that saves it sees no newer render.
  const latestText = useRef('');
  const heldChatId = useRef<number | null>(null);
  const heldPeerKey = useRef<string | null>(null);
  // Whether the text is the held chat's own: its stored draft came back, or the
  // user typed before it did. Until then a switch away saves nothing, so a
  // stored draft never loaded is not overwritten with an empty text.
  const textIsHeldChats = useRef(true);
  // Numbers the loads: an answer for a chat left since, or for an unmounted
  // composer, is dropped.
  const loadTurn = useRef(0);

  const change = (value: string) => {
    latestText.current = value;
    textIsHeldChats.current = true;
    setText(value);
  };

  useEffect(() => {
    const previous = heldChatId.current;
    if (previous !== null && isStoredChatId(previous) && textIsHeldChats.current)
      saveDraft(previous, latestText.current).catch(ignore);
    // A new contact's placeholder that a first file turned into the stored chat
    // is the same conversation: what is typed there stays.
    const adopted = previous !== null && !isStoredChatId(previous) && heldPeerKey.current === chat.peer_key;
    heldChatId.current = chat.id;
    heldPeerKey.current = chat.peer_key;
    if (adopted) return;
    change('');
    const turn = ++loadTurn.current;
    if (!isStoredChatId(chat.id)) return;
    textIsHeldChats.current = false;
    loadDraft(chat.id).then((stored) => {
      // What the user typed meanwhile wins over the stored text.
      if (turn === loadTurn.current && !textIsHeldChats.current) change(stored);
    }, ignore);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a switch of chat only; the peer key is read to tell a placeholder adopted
  }, [chat.id]);

  useEffect(
    () => () => {
      loadTurn.current += 1;
    },
    [],
  );

  // The stored draft goes with the text: emptied by the user, or sent.
  const forget = () => {
    if (isStoredChatId(chat.id)) saveDraft(chat.id, '').catch(ignore);
  };

  return { text, change, forget };
}
