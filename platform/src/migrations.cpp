// The schema as numbered migrations: a database at version N gets migrations N+1.. applied in
// one transaction each. Never edit a released migration; add a new one.
#include <string>
#include <vector>

#include "db.hpp"

namespace velmora {

namespace {

// Holds the schema steps in order: entry i is migration i+1, and new migrations are only appended.
// The vector is a function-local static, built once on first call and kept for the rest of the
// program. Each string is a whole script run by db.exec.
const std::vector<std::string>& migrations() {
    // The schema depends on several keys. The partial unique index lets each creator have at most
    // one saved chat. chat_members, message_reactions and message_tags use composite primary keys,
    // so each of those pairs or triples appears once. polls.chat_id is nullable until a poll is
    // sent. The reactions seeded with ids 1 to 8 are what reaction ids are checked against. ON
    // DELETE CASCADE takes effect only when SQLite foreign key enforcement is on for the
    // connection.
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
        // 2: chats, members and their per-user flags, messages with edit history, reactions, polls, message tags.
        R"sql(
        CREATE TABLE chats (
            id INTEGER PRIMARY KEY,
            name TEXT NOT NULL DEFAULT '',
            description TEXT NOT NULL DEFAULT '',
            avatar TEXT NOT NULL DEFAULT '',
            creator_id INTEGER NOT NULL REFERENCES users(id),
            is_public INTEGER NOT NULL DEFAULT 0,
            is_event INTEGER NOT NULL DEFAULT 0,
            is_saved INTEGER NOT NULL DEFAULT 0,
            event_id TEXT,
            event_type TEXT,
            created_at INTEGER NOT NULL,
            last_message_id INTEGER
        );
        CREATE INDEX chats_public ON chats(is_public, is_event);
        CREATE UNIQUE INDEX chats_saved_by_creator ON chats(creator_id) WHERE is_saved = 1;
        CREATE TABLE chat_members (
            chat_id INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
            user_id INTEGER NOT NULL REFERENCES users(id),
            joined_at INTEGER NOT NULL,
            last_read_id INTEGER NOT NULL DEFAULT 0,
            unread INTEGER NOT NULL DEFAULT 0,
            PRIMARY KEY (chat_id, user_id)
        ) WITHOUT ROWID;
        CREATE INDEX chat_members_by_user ON chat_members(user_id, chat_id);
        CREATE TABLE chat_prefs (
            chat_id INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
            user_id INTEGER NOT NULL REFERENCES users(id),
            is_favorite INTEGER NOT NULL DEFAULT 0,
            is_muted INTEGER NOT NULL DEFAULT 0,
            PRIMARY KEY (chat_id, user_id)
        ) WITHOUT ROWID;
        CREATE INDEX chat_prefs_by_user ON chat_prefs(user_id, chat_id);
        CREATE TABLE messages (
            id INTEGER PRIMARY KEY,
            chat_id INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
            author_id INTEGER NOT NULL REFERENCES users(id),
            created_at INTEGER NOT NULL,
            content TEXT NOT NULL,
            search_text TEXT NOT NULL DEFAULT '',
            is_service INTEGER NOT NULL DEFAULT 0,
            is_edited INTEGER NOT NULL DEFAULT 0,
            is_deleted INTEGER NOT NULL DEFAULT 0,
            poll_id INTEGER
        );
        CREATE INDEX messages_by_chat ON messages(chat_id, id);
        CREATE INDEX messages_by_poll ON messages(poll_id) WHERE poll_id IS NOT NULL;
        CREATE TABLE message_history (
            id INTEGER PRIMARY KEY,
            message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
            changed_at INTEGER NOT NULL,
            previous_content TEXT NOT NULL
        );
        CREATE INDEX message_history_by_message ON message_history(message_id, id);
        CREATE TABLE reactions (
            id INTEGER PRIMARY KEY,
            name TEXT NOT NULL,
            emoji TEXT NOT NULL
        );
        INSERT INTO reactions (id, name, emoji) VALUES
            (1, 'Like', '👍'), (2, 'Love', '❤️'), (3, 'Laugh', '😂'), (4, 'Wow', '😮'),
            (5, 'Sad', '😢'), (6, 'Thanks', '🙏'), (7, 'Fire', '🔥'), (8, 'Applause', '👏');
        CREATE TABLE message_reactions (
            message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
            user_id INTEGER NOT NULL REFERENCES users(id),
            reaction_id INTEGER NOT NULL REFERENCES reactions(id),
            given_at INTEGER NOT NULL,
            PRIMARY KEY (message_id, user_id)
        ) WITHOUT ROWID;
        CREATE TABLE polls (
            id INTEGER PRIMARY KEY,
            chat_id INTEGER REFERENCES chats(id) ON DELETE CASCADE,
            creator_id INTEGER NOT NULL REFERENCES users(id),
            name TEXT NOT NULL DEFAULT '',
            description TEXT NOT NULL DEFAULT '',
            is_anonymous INTEGER NOT NULL DEFAULT 0,
            is_multiple INTEGER NOT NULL DEFAULT 0,
            created_at INTEGER NOT NULL
        );
        CREATE INDEX polls_by_chat ON polls(chat_id, creator_id);
        CREATE TABLE poll_options (
            id INTEGER PRIMARY KEY,
            poll_id INTEGER NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
            name TEXT NOT NULL
        );
        CREATE INDEX poll_options_by_poll ON poll_options(poll_id, id);
        CREATE TABLE poll_votes (
            option_id INTEGER NOT NULL REFERENCES poll_options(id) ON DELETE CASCADE,
            poll_id INTEGER NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
            user_id INTEGER NOT NULL REFERENCES users(id),
            voted_at INTEGER NOT NULL,
            PRIMARY KEY (option_id, user_id)
        ) WITHOUT ROWID;
        CREATE INDEX poll_votes_by_poll ON poll_votes(poll_id, user_id);
        CREATE TABLE message_tags (
            message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
            user_id INTEGER NOT NULL REFERENCES users(id),
            tag_name TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            PRIMARY KEY (message_id, user_id, tag_name)
        ) WITHOUT ROWID;
        )sql",
        // 3: stored files (both stores) and chunked uploads in progress or recently completed.
        R"sql(
        CREATE TABLE stored_files (
            id INTEGER PRIMARY KEY,
            owner_id INTEGER NOT NULL REFERENCES users(id),
            store TEXT NOT NULL,
            listed INTEGER NOT NULL DEFAULT 0,
            filename TEXT NOT NULL,
            stored_name TEXT NOT NULL UNIQUE,
            content_type TEXT NOT NULL,
            size INTEGER NOT NULL,
            created_at INTEGER NOT NULL,
            deleted_at INTEGER
        );
        CREATE INDEX stored_files_by_owner ON stored_files(owner_id, store, listed);
        CREATE TABLE chunked_uploads (
            id INTEGER PRIMARY KEY,
            owner_id INTEGER NOT NULL REFERENCES users(id),
            filename TEXT NOT NULL,
            total_chunks INTEGER NOT NULL,
            convert INTEGER NOT NULL,
            received INTEGER NOT NULL DEFAULT 0,
            size INTEGER NOT NULL DEFAULT 0,
            file_id INTEGER REFERENCES stored_files(id) ON DELETE SET NULL,
            updated_at INTEGER NOT NULL,
            UNIQUE (owner_id, filename, total_chunks, convert)
        );
        CREATE TABLE upload_chunks (
            upload_id INTEGER NOT NULL REFERENCES chunked_uploads(id) ON DELETE CASCADE,
            chunk_num INTEGER NOT NULL,
            offset INTEGER NOT NULL,
            size INTEGER NOT NULL,
            sha256 TEXT NOT NULL,
            PRIMARY KEY (upload_id, chunk_num)
        ) WITHOUT ROWID;
        )sql",
    };
    // Returns a reference to the static, so callers never copy the scripts.
    return list;
}

}  // namespace

int schema_version(Database& db) {
    auto statement = db.prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.int64(0)) : 0;
}

// Runs each missing migration in order. A database at version 1 with three migrations runs list[1]
// and records 2, then runs list[2] and records 3. A database at 3 or above runs nothing, so one
// written by a newer schema is left as it is.
void apply_migrations(Database& db) {
    const auto& list = migrations();
    for (int version = schema_version(db); version < static_cast<int>(list.size()); ++version) {
        // Each script and its version bump share one transaction, so a failing script leaves
        // user_version at the last completed step, and the next run starts again from there.
        Database::Transaction transaction(db);
        // The current version doubles as the index of the next script, because versions count from
        // 1 and the list counts from 0.
        db.exec(list[static_cast<std::size_t>(version)]);
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

}  // namespace velmora
