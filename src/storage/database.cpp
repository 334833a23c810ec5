/*
 * Wraps an SQLite connection, its prepared statements and nested transactions, and turns SQLite's
 * failures into DatabaseError. `prepare` lends out an idle compiled statement or compiles a new
 * one; when the Statement is dropped, its finalizer resets it and puts it back in its cache slot.
 * Transactions are savepoints named by depth, counted on the Database, so they have to end in the
 * reverse of the order they began.
 */
#include "storage/database.hpp"

#include <sqlite3.h>

#include <utility>

#include "storage/database_error.hpp"

namespace lumora {
namespace {

constexpr std::size_t max_cached_statements = 256;

// The low byte of an extended code is its primary code. With result 5 (busy) and connection code
// 517 (busy snapshot), 517 & 0xff is 5, so the more exact 517 is kept; a connection code of 0
// would give way to the result.
[[noreturn]] void throw_connection_error(sqlite3* connection, int result) {
    if (connection == nullptr)
        throw DatabaseError(result, sqlite3_errstr(result));
    int code = sqlite3_extended_errcode(connection);
    // The connection's code can lag behind the result (a busy handler, an
    // interrupted batch); the result is what actually failed.
    if ((code & 0xff) != (result & 0xff))
        code = result;
    throw DatabaseError(code, sqlite3_errmsg(connection));
}

}  // namespace

void Database::Closer::operator()(sqlite3* connection) const {
    // This variant accepts statements that are still open and puts off the real close until the
    // last one is finalized.
    sqlite3_close_v2(connection);
}

Database Database::open(const std::string& path, int flags, int busy_timeout_ms) {
    sqlite3* raw = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // sqlite3_open_v2 hands out a connection even on failure; own it either way.
    Database database(raw);
    if (result != SQLITE_OK)
        throw_connection_error(raw, result);
    sqlite3_extended_result_codes(raw, 1);
    // A locked database is retried for up to this long before a call fails as busy.
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    return database;
}

void Database::execute(std::string_view sql) {
    // sqlite3_exec needs a terminated string; a batch is short, the copy is cheap.
    std::string text(sql);
    char* message = nullptr;
    int result = sqlite3_exec(handle(), text.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // Copied before the next line frees SQLite's own text.
        std::string error = message != nullptr ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        int code = sqlite3_extended_errcode(handle());
        throw DatabaseError((code & 0xff) == (result & 0xff) ? code : result, error);
    }
}

Database::StatementCache::~StatementCache() {
    // Slots whose statement is lent out hold null, which finalizing ignores.
    for (auto& [sql, statement] : idle)
        sqlite3_finalize(statement);
}

Statement Database::prepare(std::string_view sql) {
    auto& idle = statements_->idle;
    auto slot = idle.find(sql);
    // The null left in the slot marks the statement as lent out. The Statement keeps the slot's
    // address, so the cache's container must not move its values while growing.
    if (slot != idle.end() && slot->second != nullptr)
        return Statement(handle(), std::exchange(slot->second, nullptr), &slot->second);

    sqlite3_stmt* raw = nullptr;
    int result =
        sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw_connection_error(handle(), result);
    }
    // The program's statements are a fixed set; text built at run time beyond
    // that many is compiled each time rather than kept.
    if (slot == idle.end() && idle.size() < max_cached_statements)
        slot = idle.emplace(std::string(sql), nullptr).first;
    // A second copy of a text already in use gets the same slot as its home, while a text that
    // found no room gets none and is finalized after use.
    return Statement(handle(), raw, slot != idle.end() ? &slot->second : nullptr);
}

std::int64_t Database::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(handle());
}

int Database::changes() const {
    return sqlite3_changes(handle());
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    // Finalizes when there is no slot, or when another copy of the same statement has already
    // returned to it. Otherwise the statement goes back for reuse.
    if (home == nullptr || *home != nullptr) {
        sqlite3_finalize(statement);
        return;
    }
    // A statement left mid-way would keep its read transaction open.
    sqlite3_reset(statement);
    // A reset keeps the bound values, so without this the next user could run with old parameters.
    sqlite3_clear_bindings(statement);
    *home = statement;
}

void Statement::check(int result) const {
    if (result != SQLITE_OK)
        throw_connection_error(connection_, result);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_.get(), index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(statement_.get(), index, value));
    return *this;
}

// SQLite makes its own copy, so the caller's text may go away before the statement runs. A view
// whose data pointer is null binds NULL, not an empty string.
Statement& Statement::bind(int index, std::string_view value) {
    check(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> blob) {
    check(sqlite3_bind_blob64(statement_.get(), index, blob.data(), blob.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
    check(sqlite3_bind_null(statement_.get(), index));
    return *this;
}

// True means a row is ready to read, false that the statement has finished. Anything else, a
// broken constraint for instance, throws.
bool Statement::step() {
    int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw_connection_error(connection_, result);
}

// Steps to the end so that the statement completes, discarding any rows it returns.
void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // The result only repeats the error of the last step, which `step` has already thrown.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
}

int Statement::column_count() const {
    return sqlite3_column_count(statement_.get());
}

int Statement::column_type(int column) const {
    return sqlite3_column_type(statement_.get(), column);
}

bool Statement::column_is_null(int column) const {
    return column_type(column) == SQLITE_NULL;
}

std::int64_t Statement::column_int64(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

double Statement::column_double(int column) const {
    return sqlite3_column_double(statement_.get(), column);
}

std::string_view Statement::column_text(int column) const {
    // The text is fetched before its length because fetching may convert the value and change its
    // size. The view lasts only until the next step or reset, and NULL looks like empty text here.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    if (text == nullptr)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

// The outermost transaction is txn_0 and one opened inside it is txn_1, so each end names its own
// savepoint.
Transaction::Transaction(Database& database)
    : database_(database), savepoint_("txn_" + std::to_string(database.open_transactions_)) {
    database_.prepare("SAVEPOINT " + savepoint_).run();
    // Counted only after the savepoint exists: if the line above throws, no destructor runs to
    // take the count back.
    ++database_.open_transactions_;
}

// Without a commit everything since the savepoint is undone. ROLLBACK TO leaves the savepoint
// itself standing, so it is released as well.
Transaction::~Transaction() {
    if (!open_)
        return;
    --database_.open_transactions_;
    // Rolling back cannot be reported from a destructor; if it fails the
    // connection's own transaction state is already gone.
    sqlite3_exec(database_.handle(),
                 ("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_).c_str(), nullptr,
                 nullptr, nullptr);
}

void Transaction::commit() {
    // Releasing an inner savepoint hands its changes to the outer one; releasing the outermost
    // commits them. If this throws, `open_` is still true and the destructor rolls back.
    database_.prepare("RELEASE " + savepoint_).run();
    open_ = false;
    --database_.open_transactions_;
}

}  // namespace lumora
