#include "storage/schema.hpp"

namespace lumora::schema {

const std::string_view create_batch = R"sql(
CREATE TABLE IF NOT EXISTS settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS contacts (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    public_key  TEXT NOT NULL UNIQUE,
    nickname    TEXT NOT NULL,
    local_alias TEXT,
    status      TEXT DEFAULT 'offline',
    status_text TEXT,
    last_seen   INTEGER,
    notes       TEXT,
    is_blocked  INTEGER DEFAULT 0,
    is_favorite INTEGER DEFAULT 0,
    added_at    INTEGER NOT NULL,
    verified    INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS contact_requests (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    public_key TEXT NOT NULL,
    nickname   TEXT NOT NULL,
    direction  TEXT NOT NULL,
    status     TEXT DEFAULT 'pending',
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chats (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    chat_type         TEXT NOT NULL,
    peer_key          TEXT,
    group_id          TEXT,
    created_at        INTEGER NOT NULL,
    last_message      TEXT,
    last_message_time INTEGER,
    unread_count      INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS messages (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    chat_id      INTEGER NOT NULL REFERENCES chats(id),
    sender_key   TEXT NOT NULL,
    content      TEXT NOT NULL,
    content_type TEXT NOT NULL DEFAULT 'text',
    timestamp    INTEGER NOT NULL,
    status       TEXT DEFAULT 'sent',
    reply_to     INTEGER REFERENCES messages(id)
);
CREATE TABLE IF NOT EXISTS outbox (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    kind          TEXT NOT NULL,
    target        TEXT NOT NULL,
    msg_id        INTEGER NOT NULL,
    payload       TEXT NOT NULL,
    content_type  TEXT NOT NULL DEFAULT 'text',
    status        TEXT NOT NULL DEFAULT 'queued',
    attempts      INTEGER NOT NULL DEFAULT 0,
    next_retry_at INTEGER NOT NULL,
    last_error    TEXT,
    created_at    INTEGER NOT NULL,
    updated_at    INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_outbox_status_retry ON outbox(status, next_retry_at);
CREATE INDEX IF NOT EXISTS idx_outbox_msg_id ON outbox(msg_id);
CREATE INDEX IF NOT EXISTS idx_messages_chat ON messages(chat_id, timestamp);
CREATE INDEX IF NOT EXISTS idx_contacts_pk ON contacts(public_key);
CREATE TABLE IF NOT EXISTS message_reactions (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER NOT NULL,
    sender_key TEXT NOT NULL,
    emoji      TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    UNIQUE(message_id, sender_key, emoji)
);
CREATE TABLE IF NOT EXISTS group_members (
    group_id   TEXT NOT NULL,
    public_key TEXT NOT NULL,
    nickname   TEXT NOT NULL DEFAULT '',
    is_admin   INTEGER DEFAULT 0,
    joined_at  INTEGER NOT NULL,
    PRIMARY KEY (group_id, public_key)
);
CREATE TABLE IF NOT EXISTS chat_service_ids (
    chat_id         INTEGER PRIMARY KEY REFERENCES chats(id) ON DELETE CASCADE,
    service_chat_id TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS message_service_ids (
    message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,
    chat_id    INTEGER NOT NULL,
    kind       TEXT NOT NULL,
    service_id TEXT NOT NULL,
    UNIQUE(chat_id, kind, service_id)
);
CREATE TABLE IF NOT EXISTS call_signers (
    public_key TEXT PRIMARY KEY,
    first_seen INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS drafts (
    chat_id INTEGER PRIMARY KEY REFERENCES chats(id) ON DELETE CASCADE,
    text    TEXT NOT NULL
);
)sql";

const std::array<std::string_view, 9> column_migrations = {
    "ALTER TABLE messages ADD COLUMN edited_at INTEGER",
    "ALTER TABLE messages ADD COLUMN is_deleted INTEGER DEFAULT 0",
    "ALTER TABLE messages ADD COLUMN plaintext TEXT",
    // Only text messages are searched; file messages keep their whole file
    // record in plaintext, and indexing those would store every file again.
    "CREATE INDEX IF NOT EXISTS idx_messages_plaintext ON messages(plaintext) "
    "WHERE content_type = 'text'",
    "ALTER TABLE contacts ADD COLUMN avatar_data TEXT",
    "ALTER TABLE contacts ADD COLUMN local_folder TEXT",
    // Names an incoming envelope by what its signature covers, so a redelivery is
    // recognised however its text or unsigned timestamp was changed. Older rows
    // have none and are recognised by their chat, timestamp and content.
    "ALTER TABLE messages ADD COLUMN seal_id TEXT",
    "CREATE INDEX IF NOT EXISTS idx_messages_seal ON messages(seal_id) WHERE seal_id IS NOT NULL",
    // Stickers and polls stored before the column came travelled in the clear as
    // well. One batch: once the column exists the ALTER fails and the UPDATE is
    // never run again.
    "ALTER TABLE messages ADD COLUMN sealed INTEGER NOT NULL DEFAULT 1; "
    "UPDATE messages SET sealed = 0 WHERE content_type IN ('sticker', 'poll')",
};

}  // namespace lumora::schema
