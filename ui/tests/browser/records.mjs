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
