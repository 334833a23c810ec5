/*
 * Tests the rules by which a column of a result row becomes a typed value, and what happens to a
 * row that breaks them. A table of cases runs an SQL literal through one reader and expects a
 * value, an absent value or UnreadableRow. The later tests cover the helpers built on top: a list
 * skips unreadable rows, while a first-row read throws on one, and a failed step is an error of
 * its own kind.
 */
#include "storage/row_reader.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <variant>

#include "storage/database_error.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

class RowReaderTest : public ::testing::Test {
  protected:
    // The text is pasted after SELECT, so it may name several columns. The statement comes back
    // already standing on its only row, ready for a RowReader.
    Statement select(const std::string& value_sql) {
        auto statement = database_.prepare("SELECT " + value_sql);
        EXPECT_TRUE(statement.step());
        return statement;
    }

    testing::TempDir dir_;
    // Declared after dir_ because it opens a file there; destruction runs in reverse, so the
    // connection goes before the directory object.
    Database database_ =
        Database::open(dir_.file("rows.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 1000);
};

// std::monostate stands for an absent value.
using Value = std::variant<std::monostate, std::string, std::int64_t, bool>;
using Read = std::function<Value(RowReader&)>;

// The two overloads bring both kinds of optional to the one type that the case table can hold.
Value absent_or(const std::optional<std::string>& value) {
    return value ? Value(*value) : Value(std::monostate{});
}
Value absent_or(const std::optional<std::int64_t>& value) {
    return value ? Value(*value) : Value(std::monostate{});
}

const Read text = [](RowReader& row) { return Value(row.text()); };
const Read optional_text = [](RowReader& row) { return absent_or(row.optional_text()); };
const Read lenient_text = [](RowReader& row) { return absent_or(row.lenient_text()); };
const Read integer = [](RowReader& row) { return Value(row.integer()); };
const Read optional_integer = [](RowReader& row) { return absent_or(row.optional_integer()); };
const Read flag = [](RowReader& row) { return Value(row.flag()); };
const Read flag_or_false = [](RowReader& row) { return Value(row.flag_or_false()); };

struct ReadingCase {
    const char* name;
    const char* value_sql;
    Read read;
    // Two kinds of nothing meet here: an empty optional means the read must throw, while a
    // monostate inside it means the read succeeds and reports an absent value.
    std::optional<Value> expected;  // absent: the row is unreadable
};

TEST_F(RowReaderTest, AppliesTheReadingRules) {
    // Types are not converted: text refuses 42, and integer refuses '5' and 1.5. The optional
    // readers forgive only NULL, whereas the lenient one also turns a wrong type or broken UTF-8
    // into an absent value. The casts from a blob give values of type text, so there only the
    // UTF-8 check can refuse them. The large integer is 2^53 + 1, which a double cannot hold, so a
    // detour through floating point would change it.
    const ReadingCase cases[] = {
        {"text", "'Алиса'", text, Value(std::string("Алиса"))},
        {"empty text", "''", text, Value(std::string())},
        {"text from NULL", "NULL", text, std::nullopt},
        {"text from integer", "42", text, std::nullopt},
        {"text from blob", "x'4142'", text, std::nullopt},
        {"text, invalid UTF-8", "CAST(x'c328' AS TEXT)", text, std::nullopt},
        {"text, overlong form", "CAST(x'c0af' AS TEXT)", text, std::nullopt},
        {"text, surrogate", "CAST(x'eda080' AS TEXT)", text, std::nullopt},
        {"text, cut short", "CAST(x'e282' AS TEXT)", text, std::nullopt},
        {"text, four bytes", "CAST(x'f09f9880' AS TEXT)", text,
         Value(std::string("\xF0\x9F\x98\x80"))},
        {"text, above U+10FFFF", "CAST(x'f4908080' AS TEXT)", text, std::nullopt},
        {"optional text", "'a'", optional_text, Value(std::string("a"))},
        {"optional text from NULL", "NULL", optional_text, Value(std::monostate{})},
        {"optional text from integer", "1", optional_text, std::nullopt},
        {"optional text, invalid UTF-8", "CAST(x'ff' AS TEXT)", optional_text, std::nullopt},
        {"lenient text", "'a'", lenient_text, Value(std::string("a"))},
        {"lenient text from integer", "1", lenient_text, Value(std::monostate{})},
        {"lenient text from blob", "x'00'", lenient_text, Value(std::monostate{})},
        {"lenient text, invalid UTF-8", "CAST(x'ff' AS TEXT)", lenient_text,
         Value(std::monostate{})},
        {"integer", "9007199254740993", integer, Value(std::int64_t{9007199254740993})},
        {"integer from NULL", "NULL", integer, std::nullopt},
        {"integer from text", "'5'", integer, std::nullopt},
        {"integer from real", "1.5", integer, std::nullopt},
        {"optional integer", "-3", optional_integer, Value(std::int64_t{-3})},
        {"optional integer from NULL", "NULL", optional_integer, Value(std::monostate{})},
        {"optional integer from text", "'x'", optional_integer, std::nullopt},
        {"flag zero", "0", flag, Value(false)},
        {"flag one", "1", flag, Value(true)},
        {"flag other non-zero", "7", flag, Value(true)},
        {"flag from NULL", "NULL", flag, std::nullopt},
        {"flag from text", "'1'", flag, std::nullopt},
        {"flag or false from NULL", "NULL", flag_or_false, Value(false)},
        {"flag or false from 2", "2", flag_or_false, Value(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto statement = select(c.value_sql);
        RowReader row(statement);
        if (c.expected) {
            EXPECT_EQ(c.read(row), *c.expected);
        } else {
            EXPECT_THROW(c.read(row), UnreadableRow);
        }
    }
}

TEST_F(RowReaderTest, ReadsColumnsInOrder) {
    auto statement = select("1, 'two', NULL");
    // No column number is passed: each read takes the next column, so the calls must follow the
    // SELECT list.
    RowReader row(statement);
    EXPECT_EQ(row.integer(), 1);
    EXPECT_EQ(row.text(), "two");
    EXPECT_EQ(row.optional_integer(), std::nullopt);
}

TEST_F(RowReaderTest, ListsLeaveOutUnreadableRowsAndThrowAFailedStep) {
    database_.execute(
        "CREATE TABLE t (v);"
        "INSERT INTO t VALUES ('{\"n\":\"a\"}'), (5), ('{\"n\":\"b\"}');");
    // The bare 5 is valid JSON without a member n, so json_extract gives NULL for it. text()
    // refuses that, and the row is left out between "a" and "b".
    auto names = database_.prepare("SELECT json_extract(v, '$.n') FROM t ORDER BY rowid");
    EXPECT_EQ(read_rows(names, [](RowReader& row) { return row.text(); }),
              (std::vector<std::string>{"a", "b"}));

    // The second row makes json_extract fail while stepping: an error, not a list of one.
    database_.execute("UPDATE t SET v = 'not json' WHERE v = 5");
    auto failing = database_.prepare("SELECT json_extract(v, '$.n') FROM t ORDER BY rowid");
    EXPECT_THROW(read_rows(failing, [](RowReader& row) { return row.text(); }), DatabaseError);
}

TEST_F(RowReaderTest, FirstRowIsAbsentWithoutRowsAndThrowsWhenUnreadable) {
    database_.execute("CREATE TABLE t (v); INSERT INTO t VALUES (NULL);");
    auto none = database_.prepare("SELECT v FROM t WHERE 0");
    EXPECT_EQ(read_first_integer(none), std::nullopt);
    // The row exists but holds NULL, so it throws; an absent result is kept for a query without
    // rows.
    auto unreadable = database_.prepare("SELECT v FROM t");
    EXPECT_THROW(read_first_integer(unreadable), UnreadableRow);
}

}  // namespace
}  // namespace lumora
