// Records as the native side answers them, for the browser tests' fixtures.
export const contact = (public_key, nickname, fields = {}) => ({
  id: 1,
  public_key,
  nickname,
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
});

export const chat = (id, fields) => ({
  id,
  chat_type: 'direct',
  peer_key: null,
  group_id: null,
  created_at: 1_700_000_000,
  last_message: null,
  last_message_time: null,
  unread_count: 0,
  group_name: null,
  ...fields,
});

// A stored message of the direct chat 7 with Peer7, as get_messages answers it.
export const storedMessage = (id, fields) => ({
  id,
  chat_id: 7,
  sender_key: 'Peer7',
  content: '{"ciphertext":"x"}',
  content_type: 'text',
  timestamp: 1_700_000_000 + id,
  status: 'read',
  reply_to: null,
  edited_at: null,
  is_deleted: 0,
  plaintext: `сообщение ${id}`,
  ...fields,
});
