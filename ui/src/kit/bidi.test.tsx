import { cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { ChatHeader } from '../chat/ChatHeader';
import { MessageBubble } from '../chat/MessageBubble';
import { ContactRow } from '../contacts/ContactRow';
import { SearchHitRow } from '../contacts/SearchHitRow';
import { KudosCard } from '../org/MessageCards';
import { typingLine } from '../org/channelViewRules';
import { RequestBanner } from '../sidebar/RequestBanner';
import { chat, contact, message } from '../test/fixtures';
import { isolateName } from './bidi';

afterEach(cleanup);

// A name that turns the rest of its line around when shown raw.
const NAME = 'Ева\u202Eхакер';
const FSI = '\u2068';
const PDI = '\u2069';

// Every text node that holds the name must keep it to itself: inside a <bdi>,
// or between the isolate controls.
function expectIsolated(container: HTMLElement) {
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue ?? '';
    if (!text.includes(NAME)) continue;
    seen += 1;
    const inBdi = node.parentElement?.closest('bdi') !== null;
    expect(inBdi || text.includes(`${FSI}${NAME}${PDI}`), `raw name in ${node.parentElement?.outerHTML}`).toBe(true);
  }
  expect(seen).toBeGreaterThan(0);
}

const ignore = () => {};

const places: Array<[string, () => ReactElement]> = [
  [
    'the chat header',
    () => <ChatHeader chat={chat(1)} title={NAME} contact={undefined} members={[]} peerTyping={false} actions={[]} />,
  ],
  [
    'a contact list row',
    () => (
      <ContactRow
        contact={contact('pk', { nickname: NAME, verified: true })}
        active={false}
        unread={2}
        displayName={NAME}
        lastMsg="привет"
        lastTime={1_700_000_000}
        searchQuery=""
        onClick={ignore}
        onContextMenu={ignore}
      />
    ),
  ],
  [
    'a search hit',
    () => (
      <SearchHitRow
        hit={{
          msg_id: 1,
          chat_id: 1,
          sender_key: 'pk',
          plaintext: 'привет',
          timestamp: 1_700_000_000,
          content_type: 'text',
          chat_type: 'direct',
          peer_key: 'pk',
          group_id: null,
        }}
        title={NAME}
        preview="привет"
        onClick={ignore}
      />
    ),
  ],
  [
    'a reply quote',
    () => (
      <MessageBubble
        message={message(2, { reply_to: 1 })}
        isMine={false}
        text="ответ"
        reactions={[]}
        ownKey="me"
        edit={null}
        onContextMenu={ignore}
        onToggleReaction={ignore}
        pickerOpen={false}
        onTogglePicker={ignore}
        replyQuote="исходное"
        replySender={NAME}
      />
    ),
  ],
  [
    'the request banner',
    () => (
      <RequestBanner
        request={{ id: 1, public_key: 'pk', nickname: NAME, direction: 'incoming', status: 'pending', created_at: 0 }}
        onOpen={ignore}
      />
    ),
  ],
  ['a kudos card', () => <KudosCard author={NAME} recipient={NAME} message="спасибо" />],
  ['the typing line of a channel', () => <div>{typingLine({ pk: { channelId: 'c', nickname: NAME } }, 'c')}</div>],
];

describe('names from outside beside the program text', () => {
  it.each(places)('are isolated in %s', (_place, element) => {
    expectIsolated(render(element()).container);
  });
});

describe('isolateName', () => {
  it.each([
    ['a plain name', 'Ева', `${FSI}Ева${PDI}`],
    ['an override', NAME, `${FSI}${NAME}${PDI}`],
    // Its own closing control would end the isolate before the override.
    ['an early close', `а\u2069\u202Eб`, `${FSI}а\u202Eб${PDI}`],
    ['an opening of its own', `\u2067а`, `${FSI}а${PDI}`],
  ])('wraps %s', (_case, name, isolated) => {
    expect(isolateName(name)).toBe(isolated);
  });
});
