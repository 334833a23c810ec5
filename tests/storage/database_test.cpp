#include "storage/database.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/database_error.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        database_.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)");
    }

    std::int64_t count() {
        auto statement = database_.prepare("SELECT count(*) FROM items");
        EXPECT_TRUE(statement.step());
        return statement.column_int64(0);
    }

    void insert(std::string_view name) {
        database_.prepare("INSERT INTO items (name) VALUES (?1)").bind(1, name).run();
    }

    testing::TempDir dir_;
    Database database_ =
        Database::open(dir_.file("test.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 1000);
};

TEST_F(DatabaseTest, BindsAndReadsTypedValues) {
    database_.execute("CREATE TABLE typed (i INTEGER, d REAL, t TEXT, b BLOB, n TEXT)");
    const std::uint8_t blob[] = {1, 2, 0, 3};
    std::optional<std::string> absent;
    database_.prepare("INSERT INTO typed VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind_all(std::int64_t{1} << 40, 2.5, std::string("text with \0 inside", 17),
                  std::span<const std::uint8_t>(blob), absent)
        .run();

    auto row = database_.prepare("SELECT i, d, t, b, n FROM typed");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.column_int64(0), std::int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(row.column_double(1), 2.5);
    EXPECT_EQ(row.column_text(2), std::string_view("text with \0 inside", 17));
    EXPECT_EQ(row.column_type(3), SQLITE_BLOB);
    EXPECT_TRUE(row.column_is_null(4));
    EXPECT_FALSE(row.step());
}

TEST_F(DatabaseTest, ErrorsKeepTheExtendedCodeAndMessage) {
    insert("a");
    try {
        insert("a");
        FAIL() << "a duplicate must be refused";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extended_code(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_EQ(error.primary_code(), SQLITE_CONSTRAINT);
        EXPECT_STREQ(error.what(), "UNIQUE constraint failed: items.name");
    }
    EXPECT_THROW(database_.prepare("SELECT nonsense FROM"), DatabaseError);
    EXPECT_THROW(database_.execute("SELECT 1; SELECT * FROM missing_table"), DatabaseError);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    {
        Transaction transaction(database_);
        insert("a");
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction transaction(database_);
        insert("a");
        transaction.commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, TransactionsNest) {
    {
        Transaction outer(database_);
        insert("a");
        {
            Transaction inner(database_);
            insert("b");
        }  // the inner one rolls back alone
        {
            Transaction inner(database_);
            insert("c");
            inner.commit();
        }
        outer.commit();
    }
    auto names = database_.prepare(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM items ORDER BY name)");
    ASSERT_TRUE(names.step());
    EXPECT_EQ(names.column_text(0), "a,c");

    {
        Transaction outer(database_);
        {
            Transaction inner(database_);
            insert("d");
            inner.commit();
        }
    }  // the outer rollback takes the committed inner work with it
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, AFailureInsideATransactionLeavesNothingBehind) {
    insert("a");
    try {
        Transaction transaction(database_);
        insert("b");
        insert("a");  // fails
        transaction.commit();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(count(), 1);
    // The connection is usable for a new transaction afterwards.
    Transaction transaction(database_);
    insert("c");
    transaction.commit();
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, AReusedStatementStartsOverWithoutItsBindings) {
    insert("a");
    insert("b");
    {
        auto first = database_.prepare("SELECT name FROM items WHERE id >= ?1 ORDER BY id");
        first.bind(1, 1);
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.column_text(0), "a");
    }  // released mid-way, "b" still to come
    auto again = database_.prepare("SELECT name FROM items WHERE id >= ?1 ORDER BY id");
    EXPECT_FALSE(again.step());  // NULL bound: no row, and not the rest of the old run
    again.reset();
    again.bind(1, 2);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.column_text(0), "b");
}

TEST_F(DatabaseTest, TheSameTextPreparedTwiceAtOnceGivesTwoStatements) {
    insert("a");
    insert("b");
    const std::string sql = "SELECT name FROM items ORDER BY id";
    for (int round = 0; round < 2; ++round) {
        auto outer = database_.prepare(sql);
        ASSERT_TRUE(outer.step());
        auto inner = database_.prepare(sql);
        ASSERT_TRUE(inner.step());
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(inner.column_text(0), "b");
        EXPECT_EQ(outer.column_text(0), "a");  // not moved on by the inner one
    }
}

TEST_F(DatabaseTest, AReleasedStatementHoldsNoLockOnTheFile) {
    insert("a");
    insert("b");
    {
        auto reader = database_.prepare("SELECT name FROM items");
        ASSERT_TRUE(reader.step());
    }
    // A statement kept mid-way would hold its read lock, and the writer would be busy.
    auto writer =
        Database::open(dir_.file("test.db"), SQLITE_OPEN_READWRITE, /*busy_timeout_ms=*/0);
    EXPECT_NO_THROW(writer.execute("INSERT INTO items (name) VALUES ('c')"));
    EXPECT_EQ(count(), 3);
}

TEST_F(DatabaseTest, StatementsStayValidAfterTheSchemaChanges) {
    insert("a");
    const std::string sql = "SELECT * FROM items";
    { database_.prepare(sql).run(); }
    database_.execute("ALTER TABLE items ADD COLUMN extra TEXT DEFAULT 'x'");
    auto statement = database_.prepare(sql);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.column_count(), 3);
}

}  // namespace
}  // namespace lumora
