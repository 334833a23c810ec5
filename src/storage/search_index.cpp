#include "storage/search_index.hpp"

#include "common/log.hpp"
#include "storage/database.hpp"
#include "storage/row_reader.hpp"

namespace lumora::search_index {
namespace {

bool index_exists(Database& database) {
    auto statement = database.prepare(
        "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'message_search')");
    return read_first_integer(statement).value_or(0) != 0;
}

// Rows of messages stored before the index existed wait in [next_id, last_id].
// The triggers leave a waiting row's index entry to the fill: it indexes the
// row as the row stands then.
std::string is_indexed_sql(std::string_view id) {
    return "NOT EXISTS (SELECT 1 FROM message_search_backfill b WHERE " + std::string(id) +
           " BETWEEN b.next_id AND b.last_id)";
}

std::string index_entry_sql(std::string_view row) {
    return "INSERT INTO message_search (rowid, shown) SELECT " + std::string(row) + ".id, " +
           searched_text_sql(row) + " WHERE " + searched_text_sql(row) + " IS NOT NULL";
}

// An external-content index forgets an entry only when told its indexed text.
std::string remove_entry_sql(std::string_view row) {
    return "INSERT INTO message_search (message_search, rowid, shown) SELECT 'delete', " +
           std::string(row) + ".id, " + searched_text_sql(row) + " WHERE " +
           searched_text_sql(row) + " IS NOT NULL AND " + is_indexed_sql(std::string(row) + ".id");
}

std::string create_sql() {
    // The content holds only rows that have an indexed text, as the index does.
    return "CREATE VIEW message_search_text AS SELECT id, shown FROM (SELECT m.id AS id, " +
           searched_text_sql("m") +
           " AS shown FROM messages m) WHERE shown IS NOT NULL;"
           "CREATE VIRTUAL TABLE message_search USING fts5("
           "shown, content = 'message_search_text', content_rowid = 'id', tokenize = 'trigram');"
           "CREATE TABLE message_search_backfill ("
           "next_id INTEGER NOT NULL, last_id INTEGER NOT NULL);"
           // Ids only grow, so a new row is never one waiting for the fill.
           "CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN " +
           index_entry_sql("new") +
           "; END;"
           "CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN " +
           remove_entry_sql("old") +
           "; END;"
           "CREATE TRIGGER message_search_update AFTER UPDATE OF plaintext, content_type "
           "ON messages BEGIN " +
           remove_entry_sql("old") + "; " + index_entry_sql("new") + " AND " +
           is_indexed_sql("new.id") + "; END;";
}

}  // namespace

std::string searched_text_sql(std::string_view row) {
    const std::string r(row);
    return "(CASE WHEN " + r +
           ".content_type IN ('file', 'image', 'audio') THEN CASE WHEN json_valid(" + r +
           ".plaintext) THEN CASE WHEN json_type(" + r +
           ".plaintext, '$.file_name') = 'text' THEN json_extract(" + r +
           ".plaintext, '$.file_name') END END ELSE " + r + ".plaintext END)";
}

void install(Database& database) {
    // For the rows stamped later than the index's newest hits.
    database.execute("CREATE INDEX IF NOT EXISTS idx_messages_time ON messages(timestamp)");
    if (index_exists(database))
        return;
    database.execute(create_sql());
    database.execute(
        "INSERT INTO message_search_backfill (next_id, last_id) "
        "SELECT min(id), max(id) FROM messages HAVING count(*) > 0");
    if (!is_ready(database))
        log::storage()->info("Search index: indexing the stored messages");
}

bool fill_next(Database& database, std::int64_t rows) {
    Transaction transaction(database);
    auto range = database.prepare("SELECT next_id, last_id FROM message_search_backfill");
    if (!range.step())
        return false;
    const std::int64_t next = range.column_int64(0);
    const std::int64_t last = range.column_int64(1);
    range.reset();
    const std::int64_t end = rows >= last - next + 1 ? last : next + rows - 1;

    // The waiting rows still count as unindexed for the triggers while they are
    // written, so nothing else writes their entries.
    database
        .prepare(
            "INSERT INTO message_search (rowid, shown) SELECT id, shown FROM message_search_text "
            "WHERE id BETWEEN ?1 AND ?2")
        .bind_all(next, end)
        .run();
    const bool more = end < last;
    if (more)
        database.prepare("UPDATE message_search_backfill SET next_id = ?1").bind(1, end + 1).run();
    else
        database.execute("DELETE FROM message_search_backfill");
    transaction.commit();
    if (!more)
        log::storage()->info("Search index: ready");
    return more;
}

bool is_ready(Database& database) {
    auto statement = database.prepare("SELECT NOT EXISTS (SELECT 1 FROM message_search_backfill)");
    return read_first_integer(statement).value_or(0) != 0;
}

}  // namespace lumora::search_index
