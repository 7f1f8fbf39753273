#pragma once
// A small RAII layer over the SQLite C API: one connection, cached prepared statements,
// transactions that roll back unless committed.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database;

class Statement {
public:
    Statement(Database& db, sqlite3_stmt* stmt, bool cached);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullptr_t);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Binds the arguments to ?1, ?2, ... in order.
    template <class... Args>
    Statement& bind_all(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    bool step();  // true while a row is available
    void run();   // steps to the end, for statements without rows

    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::optional<std::int64_t> optional_int64(int column) const;
    bool is_null(int column) const;

private:
    Database* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

class Database {
public:
    // `path` may be ":memory:". Opens in WAL mode with full synchronous commits, so an answered
    // write survives a crash of the process or the machine.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    Statement prepare(std::string_view sql);  // cached by text
    template <class... Args>
    void run(std::string_view sql, const Args&... args) {
        prepare(sql).bind_all(args...).run();
    }

    std::int64_t last_insert_rowid() const;
    int changes() const;

    // Nests: the outermost is a real transaction, inner ones are savepoints.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& db_;
        int depth_;
        bool done_ = false;
    };

    [[noreturn]] void throw_error(std::string_view what) const;
    sqlite3* handle() { return db_; }

private:
    friend class Statement;
    void release(sqlite3_stmt* stmt);
    struct CacheEntry {
        sqlite3_stmt* stmt = nullptr;
        bool in_use = false;
    };
    sqlite3* db_ = nullptr;
    int transaction_depth_ = 0;
    std::unordered_map<std::string, CacheEntry> cache_;
};

// Brings the schema up to date with the numbered migrations (migrations.cpp).
void apply_migrations(Database& db);
int schema_version(Database& db);

}  // namespace velmora
