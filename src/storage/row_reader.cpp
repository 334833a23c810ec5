#include "storage/row_reader.hpp"

#include <sqlite3.h>

#include <string_view>

#include "common/log.hpp"

namespace lumora {
namespace {

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto byte = static_cast<unsigned char>(text[i + k]);
            unsigned char min = k == 1 ? low : 0x80;
            unsigned char max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max)
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

void RowReader::reject(int column, const char* expected) const {
    throw UnreadableRow("column " + std::to_string(column) + " is not " + expected);
}

std::optional<std::string> RowReader::valid_text(int column) const {
    if (statement_.column_type(column) != SQLITE_TEXT)
        return std::nullopt;
    auto value = statement_.column_text(column);
    if (!is_valid_utf8(value))
        return std::nullopt;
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
    return optional_integer().value_or(0) != 0;
}

void log_unreadable_row(const UnreadableRow& error) {
    log::storage()->warn("Storage: row left out of a list: {}", error.what());
}

}  // namespace lumora
