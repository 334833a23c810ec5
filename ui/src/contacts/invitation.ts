// Reads what a user pastes into the add-contact dialog: the invitation text of
// the own contact card, the two invitation link forms, or a bare public key.

export interface Invitation {
  pk: string;
  nick: string;
}

export const MIN_LINK_KEY_LENGTH = 21;
const MIN_BARE_KEY_LENGTH = 40;

// "Lumora | nickname | key", an optional " | @shortid" tail; any letter case,
// blanks around the bars optional. The nickname is the shortest run that lets
// the key follow, so a bar inside a nickname stays part of it.
const INVITATION_TEXT = /^lumora\s*\|\s*([^\r\n]+?)\s*\|\s*([A-Za-z0-9]{20,})(?:\s*\|[^\r\n]*)?$/i;
// The pattern backtracks over runs of blanks (its cost grows with the square of
// the text's length): only a text of an invitation's size is given to it.
const MAX_INVITATION_TEXT_LENGTH = 1024;
const BARE_KEY = /^[A-Za-z0-9]+$/;
const PARAMETER_LINK_PREFIX = 'lumora://';
const ADD_LINK_PREFIX = 'lumoraim://add/';
// The text after the scheme becomes the tail of a host name, so that the URL
// parser checks it like any address.
const LINK_BASE = 'https://invitation.';

function fromParameterLink(text: string): Invitation | null {
  let address: URL;
  try {
    address = new URL(LINK_BASE + text.slice(PARAMETER_LINK_PREFIX.length));
  } catch {
    return null;
  }
  const pk = address.searchParams.get('pk') ?? '';
  if (pk.length < MIN_LINK_KEY_LENGTH) return null;
  return { pk, nick: address.searchParams.get('nick') ?? '' };
}

export function parseInvitation(raw: string): Invitation | null {
  const text = raw.trim();
  const invitation = text.length <= MAX_INVITATION_TEXT_LENGTH ? INVITATION_TEXT.exec(text) : null;
  if (invitation) return { nick: invitation[1].trim(), pk: invitation[2] };
  if (text.startsWith(PARAMETER_LINK_PREFIX)) {
    const link = fromParameterLink(text);
    if (link) return link;
  }
  if (text.startsWith(ADD_LINK_PREFIX)) {
    const rest = text.slice(ADD_LINK_PREFIX.length);
    if (rest.length >= MIN_LINK_KEY_LENGTH) return { pk: rest, nick: '' };
  }
  if (text.length >= MIN_BARE_KEY_LENGTH && BARE_KEY.test(text)) return { pk: text, nick: '' };
  return null;
}
