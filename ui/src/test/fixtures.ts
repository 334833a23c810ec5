import type { Chat, Contact, Settings, StoredMessage } from '../native/records';

export function contact(publicKey: string, fields: Partial<Contact> = {}): Contact {
  return {
    id: 1,
    public_key: publicKey,
    nickname: `nick-${publicKey}`,
    local_alias: null,
    status: 'offline',
    status_text: null,
    last_seen: null,
    notes: null,
    is_blocked: false,
    is_favorite: false,
    added_at: 1_700_000_000,
    verified: false,
    avatar_data: null,
    local_folder: null,
    ...fields,
  };
}

export function chat(id: number, fields: Partial<Chat> = {}): Chat {
  return {
    id,
    chat_type: 'direct',
    peer_key: `peer-${id}`,
    group_id: null,
    created_at: 1_700_000_000,
    last_message: null,
    last_message_time: null,
    unread_count: 0,
    group_name: null,
    ...fields,
  };
}

export function message(id: number, fields: Partial<StoredMessage> = {}): StoredMessage {
  return {
    id,
    chat_id: 1,
    sender_key: 'peer-1',
    content: `text ${id}`,
    content_type: 'text',
    timestamp: 1_700_000_000 + id,
    status: 'sent',
    reply_to: null,
    edited_at: null,
    is_deleted: 0,
    plaintext: `text ${id}`,
    ...fields,
  };
}

export function settings(fields: Partial<Settings> = {}): Settings {
  return {
    nickname: 'me',
    public_key: 'my-key',
    status: 'online',
    status_text: '',
    lan_enabled: false,
    notify_sounds: true,
    theme: 'system',
    avatar_data: '',
    custom_id: '',
    auto_response: '',
    history_enabled: true,
    allow_list: '',
    deny_list: '',
    invisible_list: '',
    ignore_list: '',
    away_message: '',
    dnd_message: '',
    theme_skin: 'terminal',
    ...fields,
  };
}
