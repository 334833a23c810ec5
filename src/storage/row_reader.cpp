/*
 * Turns SQLite columns into checked C++ values. Every read first claims the next column, then
 * tests the stored type; a broken rule throws UnreadableRow, which read_rows catches to skip and
 * log that row.
 */
#include "storage/row_reader.hpp"

#include <sqlite3.h>

#include <string_view>

#include "common/log.hpp"
#include "common/utf8_text.hpp"

namespace lumora {

void RowReader::reject(int column, const char* expected) const {
    // Columns count from 0, so a bad third column is reported as column 2.
    throw UnreadableRow("column " + std::to_string(column) + " is not " + expected);
}

std::optional<std::string> RowReader::valid_text(int column) const {
    // Tested first because SQLite would convert on reading: an integer 42 would pass as "42".
    if (statement_.column_type(column) != SQLITE_TEXT)
        return std::nullopt;
    auto value = statement_.column_text(column);
    if (!is_valid_utf8(value))
        return std::nullopt;
    // Copied, since SQLite's text buffer does not outlive the next step.
    return std::string(value);
}

std::string RowReader::text() {
    int column = next_column();
    auto value = valid_text(column);
    if (!value)
        reject(column, "UTF-8 text");
    return std::move(*value);
}

std::optional<std::string> RowReader::optional_text() {
    int column = next_column();
    if (statement_.column_is_null(column))
        return std::nullopt;
    auto value = valid_text(column);
    if (!value)
        reject(column, "UTF-8 text or NULL");
    return value;
}

std::optional<std::string> RowReader::lenient_text() {
    // The column is used up even when its value is dropped, keeping later reads aligned.
    return valid_text(next_column());
}

std::int64_t RowReader::integer() {
    int column = next_column();
    if (statement_.column_type(column) != SQLITE_INTEGER)
        reject(column, "an integer");
    return statement_.column_int64(column);
}

std::optional<std::int64_t> RowReader::optional_integer() {
    int column = next_column();
    if (statement_.column_is_null(column))
        return std::nullopt;
    if (statement_.column_type(column) != SQLITE_INTEGER)
        reject(column, "an integer or NULL");
    return statement_.column_int64(column);
}

bool RowReader::flag() {
    return integer() != 0;
}

bool RowReader::flag_or_false() {
    // Only NULL becomes false; text here still throws.
    return optional_integer().value_or(0) != 0;
}

void log_unreadable_row(const UnreadableRow& error) {
    log::storage()->warn("Storage: row left out of a list: {}", error.what());
}

}  // namespace lumora
