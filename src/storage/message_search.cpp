#include <string>

#include "storage/row_reader.hpp"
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

}  // namespace

std::vector<SearchHit> Storage::search_messages(std::string_view query, std::int64_t limit) {
    // A file, picture or voice message keeps its file record (name, type and the
    // data itself) as plain text: it is found by its name, and only the name is
    // answered. The nested CASEs keep json_type away from text that is no JSON,
    // so one malformed record cannot fail the whole search.
    auto statement = database_.prepare(R"sql(
SELECT id, chat_id, sender_key, shown, timestamp, content_type, chat_type, peer_key, group_id
FROM (
    SELECT m.id, m.chat_id, m.sender_key, m.timestamp, m.content_type,
           c.chat_type, c.peer_key, c.group_id,
           CASE WHEN m.content_type IN ('file', 'image', 'audio') THEN
               CASE WHEN json_valid(m.plaintext) THEN
                   CASE WHEN json_type(m.plaintext, '$.file_name') = 'text'
                        THEN json_extract(m.plaintext, '$.file_name') END
               END
           ELSE m.plaintext END AS shown
    FROM messages m JOIN chats c ON c.id = m.chat_id
    WHERE m.plaintext IS NOT NULL AND coalesce(m.is_deleted, 0) = 0
)
WHERE shown LIKE ?1 ESCAPE '\'
ORDER BY timestamp DESC, id DESC
LIMIT ?2
)sql");
    statement.bind_all(contains_pattern(query), limit);
    return read_rows(statement, map_search_hit_row);
}

}  // namespace lumora
