#include <string>

#include "storage/storage.hpp"

namespace lumora {

std::string Storage::draft(std::int64_t chat_id) {
    auto statement = database_.prepare("SELECT text FROM drafts WHERE chat_id = ?1");
    statement.bind(1, chat_id);
    if (!statement.step())
        return std::string();
    return std::string(statement.column_text(0));
}

bool Storage::set_draft(std::int64_t chat_id, std::string_view text) {
    if (text.empty()) {
        database_.prepare("DELETE FROM drafts WHERE chat_id = ?1").bind(1, chat_id).run();
        return true;
    }
    // Stored only for a chat that exists: the foreign key would refuse any
    // other with the engine's own text.
    database_
        .prepare(
            "INSERT INTO drafts (chat_id, text) SELECT ?1, ?2 "
            "WHERE EXISTS (SELECT 1 FROM chats WHERE id = ?1) "
            "ON CONFLICT(chat_id) DO UPDATE SET text = excluded.text")
        .bind_all(chat_id, text)
        .run();
    return database_.changes() > 0;
}

void Storage::remove_all_drafts() {
    database_.execute("DELETE FROM drafts");
}

}  // namespace lumora
