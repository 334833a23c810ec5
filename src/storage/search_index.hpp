#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"

namespace lumora {

class Database;

// The full-text index behind message search: an FTS5 trigram index over the
// text a search matches (a message's plain text; for a file, picture or voice
// message its file name), kept by triggers in the transaction of every insert,
// edit and delete. The index only narrows the rows; the literal match of the
// scan (ASCII letters in any case, every other character exactly) is applied
// to them, so both ways answer the same hits.
namespace search_index {

// The SQL expression of the text a search matches in the messages row named
// `row`: NULL for a message without plain text or a file record without a
// name. The nested CASEs keep json_type away from text that is no JSON, so one
// malformed record cannot fail a statement.
std::string searched_text_sql(std::string_view row);

// Creates the index when missing, for the schema transaction of the open. On a
// database that already holds messages the index starts empty and is filled by
// fill_next; until then searches scan.
void install(Database& database);

// Indexes up to `rows` further existing messages in one transaction; answers
// whether any remain.
bool fill_next(Database& database, std::int64_t rows);

// Whether every message is indexed.
bool is_ready(Database& database);

// Whether the index can narrow this query: a trigram needs three characters.
bool can_narrow(std::string_view query);

// The newest `limit` hits (all of them for a negative limit), as the scan
// orders them: by timestamp, then id, newest first.
std::vector<SearchHit> search(Database& database, std::string_view query, std::int64_t limit);

// The same through every message, for queries the index cannot narrow.
std::vector<SearchHit> scan(Database& database, std::string_view query, std::int64_t limit);

}  // namespace search_index
}  // namespace lumora
