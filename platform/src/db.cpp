/*
 * Wraps SQLite connections and prepared statements, reusing statements through a per-connection
 * cache keyed by SQL text. Database::prepare returns a Statement that either borrows a cached
 * handle or owns a one-off one. On destruction, Statement hands a cached handle back through
 * release or finalises a one-off handle. Transactions nest: the outermost opens BEGIN IMMEDIATE,
 * and inner ones become numbered savepoints tracked by transaction_depth_.
 */
#include "db.hpp"

#include <sqlite3.h>

namespace velmora {

// cached_ decides whether the destructor returns the handle to the cache or finalises it.
Statement::Statement(Database& db, sqlite3_stmt* stmt, bool cached) : db_(&db), stmt_(stmt), cached_(cached) {}

// The source loses its handle, so only one Statement releases or finalises it.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), cached_(other.cached_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (stmt_ == nullptr) return;
    if (cached_) {
        db_->release(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_->throw_error("bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_->throw_error("bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the bind.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_->throw_error("bind");
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_->throw_error("bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->throw_error("step");
}

// Steps to the end, discarding any rows.
void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
    auto data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column reads as an empty string. optional_text tells the two apart.
    if (data == nullptr) return {};
    // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept.
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optional_int64(int column) const {
    if (is_null(column)) return std::nullopt;
    return int64(column);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
    // With NOMUTEX, SQLite does no locking on this connection, so callers must not use it from two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even on failure, so it is closed before throwing.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + message);
    }
    // Waits up to 5000 ms for a lock held by another connection before failing with busy.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
}

Database::~Database() {
    // Cached statements are finalised before the connection is closed.
    for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.stmt);
    sqlite3_close(db_);
}

void Database::throw_error(std::string_view what) const {
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

void Database::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DbError("exec: " + text);
    }
}

// A free cached statement is marked in use and returned. Unseen SQL is prepared and cached. If the
// cached copy is in use, a separately prepared statement is returned and finalised on destruction.
Statement Database::prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end() && !it->second.in_use) {
        it->second.in_use = true;
        return Statement(*this, it->second.stmt, true);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw_error("prepare");
    if (it == cache_.end()) {
        cache_.emplace(std::string(sql), CacheEntry{stmt, true});
        return Statement(*this, stmt, true);
    }
    // The cached copy is busy (a nested use of the same query): use a one-off statement.
    return Statement(*this, stmt, false);
}

void Database::release(sqlite3_stmt* stmt) {
    // Reset and cleared bindings let the next borrower start from a clean statement.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const char* sql = sqlite3_sql(stmt);
    auto it = cache_.find(sql ? sql : "");
    // The pointer check keeps a one-off statement with the same SQL from freeing the cached
    // entry's flag.
    if (it != cache_.end() && it->second.stmt == stmt) it->second.in_use = false;
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

// At depth 0 this runs BEGIN IMMEDIATE, taking the write lock up front. Nested ones run "SAVEPOINT
// levelN". The first inner transaction uses level1.
Database::Transaction::Transaction(Database& db) : db_(db), depth_(db.transaction_depth_) {
    db_.exec(depth_ == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT level" + std::to_string(depth_));
    ++db_.transaction_depth_;
}

// Without commit, the outermost transaction rolls back everything. A nested one undoes its
// savepoint and then releases it, leaving the outer transaction open.
Database::Transaction::~Transaction() {
    if (done_) return;
    --db_.transaction_depth_;
    try {
        if (depth_ == 0) {
            db_.exec("ROLLBACK");
        } else {
            auto name = "level" + std::to_string(depth_);
            db_.exec("ROLLBACK TO " + name + "; RELEASE " + name);
        }
    } catch (...) {
        // SQLite may already have rolled the transaction back by itself.
    }
}

void Database::Transaction::commit() {
    // For a nested transaction, RELEASE only folds its work into the enclosing one, which still
    // decides. If exec throws, done_ stays false and the destructor rolls back.
    db_.exec(depth_ == 0 ? std::string("COMMIT") : "RELEASE level" + std::to_string(depth_));
    done_ = true;
    --db_.transaction_depth_;
}

}  // namespace velmora
