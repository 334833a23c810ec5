#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/error.hpp"
#include "storage/database.hpp"

namespace lumora {

// A row whose values break the reading rules of its record.
class UnreadableRow : public Error {
  public:
    using Error::Error;
};

// Reads the columns of the statement's current row one after another, in the
// order of the record's fields, under the reading rules every record shares:
// required values must be present and of their type, text must be valid UTF-8,
// NULL reads as absent where a field is optional. A broken rule throws
// UnreadableRow.
class RowReader {
  public:
    explicit RowReader(const Statement& statement) : statement_(statement) {}

    std::string text();
    std::optional<std::string> optional_text();
    // Anything but valid text reads as absent.
    std::optional<std::string> lenient_text();
    std::int64_t integer();
    std::optional<std::int64_t> optional_integer();
    // Any non-zero integer is true.
    bool flag();
    // As flag(), with NULL read as false.
    bool flag_or_false();

  private:
    int next_column() { return column_++; }
    [[noreturn]] void reject(int column, const char* expected) const;
    std::optional<std::string> valid_text(int column) const;

    const Statement& statement_;
    int column_ = 0;
};

template <typename Mapper>
using MappedRecord = std::invoke_result_t<Mapper, RowReader&>;

// Logs why a row was left out of a list.
void log_unreadable_row(const UnreadableRow& error);

// Steps through every row of the statement and maps it. An unreadable row is
// left out; a failure while stepping is thrown, never answered as a shorter list.
template <typename Mapper>
std::vector<MappedRecord<Mapper>> read_rows(Statement& statement, Mapper map) {
    std::vector<MappedRecord<Mapper>> records;
    while (statement.step()) {
        try {
            RowReader reader(statement);
            records.push_back(map(reader));
        } catch (const UnreadableRow& error) {
            log_unreadable_row(error);
        }
    }
    return records;
}

// Maps the first row; absent when there is none. An unreadable row is thrown.
template <typename Mapper>
std::optional<MappedRecord<Mapper>> read_first_row(Statement& statement, Mapper map) {
    if (!statement.step())
        return std::nullopt;
    RowReader reader(statement);
    return map(reader);
}

// The integer in the first column of the first row; absent when there is no row.
inline std::optional<std::int64_t> read_first_integer(Statement& statement) {
    return read_first_row(statement, [](RowReader& row) { return row.integer(); });
}

}  // namespace lumora
