// The schema as numbered migrations: a database at version N gets migrations N+1.. applied in
// one transaction each. Never edit a released migration; add a new one.
#include <string>
#include <vector>

#include "db.hpp"

namespace velmora {

namespace {

const std::vector<std::string>& migrations() {
    static const std::vector<std::string> list = {
        // 1: users, sessions, tokens (stored as SHA-256 hashes), one-time codes, counters, locations.
        R"sql(
        CREATE TABLE users (
            id INTEGER PRIMARY KEY,
            username TEXT NOT NULL UNIQUE,
            main_email TEXT UNIQUE,
            main_phone TEXT UNIQUE,
            first_name TEXT NOT NULL DEFAULT '',
            last_name TEXT NOT NULL DEFAULT '',
            third_name TEXT NOT NULL DEFAULT '',
            avatar TEXT,
            timezone TEXT,
            week_start INTEGER NOT NULL DEFAULT 1,
            is_premium INTEGER NOT NULL DEFAULT 0,
            is_specialist INTEGER NOT NULL DEFAULT 0,
            showed_onboarding INTEGER NOT NULL DEFAULT 0,
            access_code TEXT,
            created_at INTEGER NOT NULL
        );
        CREATE TABLE sessions (
            id INTEGER PRIMARY KEY,
            user_id INTEGER NOT NULL REFERENCES users(id),
            name TEXT NOT NULL,
            device_id TEXT NOT NULL,
            ip TEXT NOT NULL DEFAULT '',
            created_at INTEGER NOT NULL,
            last_online INTEGER NOT NULL,
            ended_at INTEGER
        );
        CREATE INDEX sessions_by_user ON sessions(user_id);
        CREATE TABLE access_tokens (
            token_hash TEXT PRIMARY KEY,
            session_id INTEGER NOT NULL REFERENCES sessions(id),
            user_id INTEGER NOT NULL REFERENCES users(id),
            expires_at INTEGER NOT NULL
        ) WITHOUT ROWID;
        CREATE INDEX access_tokens_by_session ON access_tokens(session_id);
        CREATE INDEX access_tokens_by_user ON access_tokens(user_id);
        CREATE TABLE refresh_tokens (
            token_hash TEXT PRIMARY KEY,
            session_id INTEGER NOT NULL REFERENCES sessions(id),
            user_id INTEGER NOT NULL REFERENCES users(id),
            expires_at INTEGER NOT NULL
        ) WITHOUT ROWID;
        CREATE INDEX refresh_tokens_by_session ON refresh_tokens(session_id);
        CREATE TABLE verification_codes (
            verify_id TEXT PRIMARY KEY,
            purpose TEXT NOT NULL,
            destination TEXT NOT NULL,
            code_hash TEXT NOT NULL,
            user_id INTEGER REFERENCES users(id),
            payload TEXT NOT NULL DEFAULT '{}',
            attempts INTEGER NOT NULL DEFAULT 0,
            created_at INTEGER NOT NULL,
            expires_at INTEGER NOT NULL,
            used_at INTEGER
        ) WITHOUT ROWID;
        CREATE TABLE counters (
            user_id INTEGER PRIMARY KEY REFERENCES users(id),
            record TEXT NOT NULL
        );
        CREATE TABLE user_locations (
            user_id INTEGER PRIMARY KEY REFERENCES users(id),
            type TEXT NOT NULL,
            type_id TEXT,
            call_user TEXT,
            updated_at INTEGER NOT NULL
        );
        )sql",
    };
    return list;
}

}  // namespace

int schema_version(Database& db) {
    auto statement = db.prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.int64(0)) : 0;
}

void apply_migrations(Database& db) {
    const auto& list = migrations();
    for (int version = schema_version(db); version < static_cast<int>(list.size()); ++version) {
        Database::Transaction transaction(db);
        db.exec(list[static_cast<std::size_t>(version)]);
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

}  // namespace velmora
