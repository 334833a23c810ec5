#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "storage/row_reader.hpp"
#include "storage/search_index.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// A LIKE pattern that finds the query as literal text anywhere.
std::string contains_pattern(std::string_view query) {
    std::string pattern = "%";
    for (char c : query) {
        if (c == '\\' || c == '%' || c == '_')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

// The query as one FTS5 phrase: every character taken literally.
std::string phrase_of(std::string_view query) {
    std::string phrase = "\"";
    for (char c : query) {
        phrase.push_back(c);
        if (c == '"')
            phrase.push_back('"');
    }
    phrase.push_back('"');
    return phrase;
}

SearchHit map_search_hit_row(RowReader& row) {
    SearchHit hit;
    hit.msg_id = row.integer();
    hit.chat_id = row.integer();
    hit.sender_key = row.text();
    hit.plaintext = row.text();
    hit.timestamp = row.integer();
    hit.content_type = row.text();
    hit.chat_type = row.text();
    hit.peer_key = row.optional_text();
    hit.group_id = row.optional_text();
    return hit;
}

// The hit columns of messages m (read as `access` says) joined with chats c.
std::string select_hits(std::string_view access = "") {
    return "SELECT m.id, m.chat_id, m.sender_key, " + search_index::searched_text_sql("m") +
           ", m.timestamp, m.content_type, c.chat_type, c.peer_key, c.group_id "
           "FROM messages m " +
           std::string(access) + "JOIN chats c ON c.id = m.chat_id ";
}

// What makes a message of messages m a hit, the literal pattern being ?1.
std::string hit_condition() {
    return "m.plaintext IS NOT NULL AND coalesce(m.is_deleted, 0) = 0 AND " +
           search_index::searched_text_sql("m") + " LIKE ?1 ESCAPE '\\' ";
}

// A hit's place in the answer: newest first, then the higher id.
struct HitKey {
    std::int64_t timestamp = 0;
    std::int64_t id = 0;
    friend bool operator>(const HitKey& a, const HitKey& b) {
        return std::pair(a.timestamp, a.id) > std::pair(b.timestamp, b.id);
    }
};

std::vector<HitKey> read_keys(Statement& statement) {
    std::vector<HitKey> keys;
    while (statement.step())
        keys.push_back({statement.column_int64(1), statement.column_int64(0)});
    return keys;
}

std::vector<SearchHit> hits_by_id(Database& database, const std::vector<HitKey>& keys) {
    nlohmann::json ids = nlohmann::json::array();
    for (const HitKey& key : keys)
        ids.push_back(key.id);
    auto statement = database.prepare(
        select_hits() +
        "WHERE m.id IN (SELECT value FROM json_each(?1)) ORDER BY m.timestamp DESC, m.id DESC");
    statement.bind(1, ids.dump());
    return read_rows(statement, map_search_hit_row);
}

}  // namespace

namespace search_index {

bool can_narrow(std::string_view query) {
    // The phrase would end at a NUL byte; such a query scans.
    if (query.find('\0') != std::string_view::npos)
        return false;
    const auto characters = std::count_if(query.begin(), query.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return characters >= 3;
}

std::vector<SearchHit> scan(Database& database, std::string_view query, std::int64_t limit) {
    // Read in table order: walking the time index would look every row up on
    // its own, several times slower for a query that finds little.
    auto statement = database.prepare(select_hits("NOT INDEXED ") + "WHERE " + hit_condition() +
                                      "ORDER BY m.timestamp DESC, m.id DESC LIMIT ?2");
    statement.bind_all(contains_pattern(query), limit);
    return read_rows(statement, map_search_hit_row);
}

// Timestamps mostly grow with ids, but not always (a peer's clock stamps what it
// sends). So the index is read newest id first until `limit` hits are found,
// and then the few rows stamped later than the last of those, with a lower id,
// are looked at too: only they could still belong in the answer.
std::vector<SearchHit> search(Database& database, std::string_view query, std::int64_t limit) {
    if (limit == 0)
        return {};
    const std::string pattern = contains_pattern(query);
    auto newest = database.prepare(
        "SELECT m.id, m.timestamp FROM message_search f JOIN messages m ON m.id = f.rowid "
        "JOIN chats c ON c.id = m.chat_id WHERE message_search MATCH ?2 AND " +
        hit_condition() + "ORDER BY f.rowid DESC LIMIT ?3");
    newest.bind_all(pattern, phrase_of(query), limit);
    std::vector<HitKey> keys = read_keys(newest);
    newest.reset();

    if (limit > 0 && std::cmp_equal(keys.size(), limit)) {
        const std::int64_t lowest_id = keys.back().id;
        const HitKey last_kept = *std::min_element(
            keys.begin(), keys.end(), [](const HitKey& a, const HitKey& b) { return b > a; });
        auto later = database.prepare(
            "SELECT m.id, m.timestamp FROM messages m INDEXED BY idx_messages_time "
            "JOIN chats c ON c.id = m.chat_id WHERE m.timestamp > ?2 AND m.id < ?3 AND " +
            hit_condition());
        later.bind_all(pattern, last_kept.timestamp, lowest_id);
        for (const HitKey& key : read_keys(later))
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [](const HitKey& a, const HitKey& b) { return a > b; });
    if (limit > 0 && std::cmp_greater(keys.size(), limit))
        keys.resize(static_cast<std::size_t>(limit));
    return hits_by_id(database, keys);
}

}  // namespace search_index

std::vector<SearchHit> Storage::search_messages(std::string_view query, std::int64_t limit) {
    if (search_index::can_narrow(query) && search_index::is_ready(database_))
        return search_index::search(database_, query, limit);
    return search_index::scan(database_, query, limit);
}

bool Storage::index_messages_for_search(std::int64_t rows) {
    return search_index::fill_next(database_, rows);
}

}  // namespace lumora
