#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lumora {

class Statement;

// One SQLCipher connection. Move-only; closed when destroyed.
class Database {
  public:
    // Opens with the given SQLite open flags, extended result codes on and the
    // given busy time-out. Throws DatabaseError.
    static Database open(const std::string& path, int flags, int busy_timeout_ms);

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    ~Database() = default;

    // Runs a batch of statements; stops at, and throws for, the first that fails.
    void execute(std::string_view sql);
    // Compiles the first statement of the text. The connection keeps compiled
    // statements by their text: the next prepare of the same text reuses one
    // that was released, reset and with its bindings cleared.
    Statement prepare(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    int changes() const;
    sqlite3* handle() const { return connection_.get(); }

  private:
    struct Closer {
        void operator()(sqlite3* connection) const;
    };

    // Idle compiled statements by their text; an empty slot's statement is in
    // use. Its nodes stay where they are, so a statement in use keeps the address
    // of its slot. Declared after the connection: finalized before it closes.
    struct StatementCache {
        ~StatementCache();
        std::map<std::string, sqlite3_stmt*, std::less<>> idle;
    };

    explicit Database(sqlite3* connection)
        : connection_(connection), statements_(std::make_unique<StatementCache>()) {}

    std::unique_ptr<sqlite3, Closer> connection_;
    std::unique_ptr<StatementCache> statements_;
    int open_transactions_ = 0;

    friend class Transaction;
};

// A prepared statement with typed binding (1-based) and column access (0-based).
class Statement {
  public:
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;
    ~Statement() = default;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::span<const std::uint8_t> blob);
    Statement& bind(int index, std::nullopt_t);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }

    // Binds the values to parameters 1, 2, ... in order.
    template <typename... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row: true when a row is available, false when done.
    bool step();
    // Steps until done, for statements that return no rows.
    void run();
    void reset();

    int column_count() const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int column_type(int column) const;
    bool column_is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    // The column's bytes as text; valid until the next step, reset or destruction.
    std::string_view column_text(int column) const;

  private:
    // Gives the statement back to its cache slot when that is empty, finalizes it
    // otherwise (no slot, or another copy of the same text went back first).
    struct Finalizer {
        sqlite3_stmt** home = nullptr;
        void operator()(sqlite3_stmt* statement) const;
    };

    Statement(sqlite3* connection, sqlite3_stmt* statement, sqlite3_stmt** home)
        : connection_(connection), statement_(statement, Finalizer{home}) {}
    void check(int result) const;

    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;

    friend class Database;
};

// A transaction on savepoints, so it nests inside a caller's transaction. Rolls
// back in its destructor unless committed.
class Transaction {
  public:
    explicit Transaction(Database& database);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

  private:
    Database& database_;
    std::string savepoint_;
    bool open_ = true;
};

}  // namespace lumora
