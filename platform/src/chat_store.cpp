/*
 * Validates chat message content coming from clients, stores chats, members and messages in the
 * database, and renders them as the JSON records that answers and channel notices carry. Incoming
 * content passes through clean_content, which rebuilds it field by field and throws a 400 field
 * error on anything out of shape; insert_message then stores it and keeps each member's
 * last_read_id and unread counter in step. Reads go through render_messages, which writes message
 * records straight to text and turns stored "/api-" paths into absolute links on the given origin.
 * The push_* functions render records or counter notices per receiver and hand them to the hub's
 * "messages" and "counters" channels.
 */
#include "chat_store.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {

// Upper bound checked by clean_media before any entry is looked at, so a 21-entry list is rejected
// whole.
constexpr std::size_t kMaxMediaEntries = 20;
// Compared with the depth passed to clean_content_at: the top content is depth 0, so at most five
// nested quote contents are accepted.
constexpr int kMaxQuoteDepth = 5;

// Accepts absolute http(s) links and the two storage path prefixes; anything else, including an
// empty string, is not a link.
bool is_link(std::string_view text) {
    return text.starts_with("https://") || text.starts_with("http://") || text.starts_with("/api-sfs/files/") ||
           text.starts_with("/api-dfs/files/");
}

// Only these relative storage paths are rewritten onto the origin by absolutize_links; full
// http(s) links stay as they are.
bool is_stored_path(std::string_view text) {
    return text.starts_with("/api-sfs/files/") || text.starts_with("/api-dfs/files/");
}

// Every validation failure is reported against the "content" field with status 400, so one bad
// nested value rejects the whole message.
[[noreturn]] void content_error(std::string_view text) { throw field_error(400, "content", text); }

// Returns a copy of the string or throws; the limit is compared with the string's byte length, so
// multi-byte text reaches it sooner than its character count suggests.
std::string bounded_text(const json& value, std::string_view field, std::size_t max_length) {
    if (!value.is_string()) content_error(std::string(field) + " must be a string.");
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > max_length)
        content_error(std::string(field) + " has more than " + std::to_string(max_length) + " characters.");
    return text;
}

// Builds each entry anew, so keys other than type, id, status, url and poster are dropped rather
// than stored.
json clean_media(const json& raw) {
    if (!raw.is_array()) content_error("media must be a list.");
    if (raw.size() > kMaxMediaEntries) content_error("A message holds at most 20 media entries.");
    json list = json::array();
    for (const auto& entry : raw) {
        if (!entry.is_object()) content_error("Each media entry must be an object.");
        json clean = json::object();
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) content_error("Each media entry needs a type.");
        const auto& kind = type->get_ref<const std::string&>();
        if (kind != "image" && kind != "video" && kind != "audio" && kind != "file")
            content_error("A media type is image, video, audio or file.");
        clean["type"] = kind;
        // A null id counts as absent; an integer id is kept as a number, any other id must be a
        // string of at most 100 bytes.
        if (auto id = entry.find("id"); id != entry.end() && !id->is_null()) {
            if (id->is_number_integer()) {
                clean["id"] = *id;
            } else {
                clean["id"] = bounded_text(*id, "media id", 100);
            }
        }
        if (auto status = entry.find("status"); status != entry.end() && !status->is_null()) {
            auto text = bounded_text(*status, "media status", 20);
            if (text != "uploading" && text != "upload" && text != "loading")
                content_error("A media status is uploading, upload or loading.");
            clean["status"] = text;
        }
        // An empty url or poster is skipped instead of rejected, so the entry is stored without
        // that key.
        for (const char* field : {"url", "poster"}) {
            auto link = entry.find(field);
            if (link == entry.end() || link->is_null()) continue;
            auto text = bounded_text(*link, field, 2048);
            if (text.empty()) continue;
            // These end up in image sources and download links of other members' pages.
            if (!is_link(text)) content_error(std::string("A media ") + field + " must be an http(s) link.");
            clean[field] = text;
        }
        list.push_back(std::move(clean));
    }
    return list;
}

// Only username, fullname and avatar survive; an avatar that is not a link is kept as an empty
// string rather than rejected.
json clean_user(const json& raw) {
    if (!raw.is_object()) content_error("user must be an object.");
    json clean = json::object();
    if (auto value = raw.find("username"); value != raw.end() && !value->is_null())
        clean["username"] = bounded_text(*value, "user.username", 150);
    if (auto value = raw.find("fullname"); value != raw.end() && !value->is_null())
        clean["fullname"] = bounded_text(*value, "user.fullname", 300);
    if (auto value = raw.find("avatar"); value != raw.end() && !value->is_null()) {
        auto text = bounded_text(*value, "user.avatar", 2048);
        clean["avatar"] = is_link(text) ? text : std::string();
    }
    return clean;
}

// Recursive core of clean_content; depth counts how many quote contents enclose this one, and each
// nested call passes depth + 1.
json clean_content_at(const json& raw, int depth) {
    if (!raw.is_object()) content_error("content must be an object.");
    json clean = json::object();
    // Null values are treated as absent throughout, so {"text": null} stores no text key at all.
    if (auto value = raw.find("text"); value != raw.end() && !value->is_null())
        clean["text"] = bounded_text(*value, "text", kMaxTextLength);
    if (auto value = raw.find("media"); value != raw.end() && !value->is_null()) clean["media"] = clean_media(*value);
    if (auto value = raw.find("quote"); value != raw.end() && !value->is_null()) {
        if (!value->is_object()) content_error("quote must be an object.");
        json quote = json::object();
        if (auto text = value->find("text"); text != value->end() && !text->is_null())
            quote["text"] = bounded_text(*text, "quote.text", kMaxTextLength);
        if (auto nested = value->find("content"); nested != value->end() && !nested->is_null()) {
            // Checked before recursing, so a sixth nested content fails with the nesting message
            // rather than being cut off.
            if (depth >= kMaxQuoteDepth) content_error("Quotes nest at most 5 deep.");
            quote["content"] = clean_content_at(*nested, depth + 1);
        }
        clean["quote"] = std::move(quote);
    }
    if (auto value = raw.find("user"); value != raw.end() && !value->is_null()) clean["user"] = clean_user(*value);
    // Both fields are stored as 64-bit integers; a string form is accepted only when it is all
    // digits.
    for (const char* field : {"message_id", "poll"}) {
        auto value = raw.find(field);
        if (value == raw.end() || value->is_null()) continue;
        if (value->is_number_integer()) {
            clean[field] = value->get<std::int64_t>();
        } else if (value->is_string() && !value->get_ref<const std::string&>().empty() &&
                   value->get_ref<const std::string&>().size() < 19 &&
                   std::all_of(value->get_ref<const std::string&>().begin(), value->get_ref<const std::string&>().end(),
                               [](char c) { return c >= '0' && c <= '9'; })) {
            // The length limit of 18 digits keeps stoll within int64: "123" becomes 123, while a
            // 19-digit string falls to the error even if it would fit.
            clean[field] = std::stoll(value->get_ref<const std::string&>());
        } else {
            content_error(std::string(field) + " must be an integer.");
        }
    }
    if (auto value = raw.find("action"); value != raw.end() && !value->is_null())
        clean["action"] = bounded_text(*value, "action", 100);
    // An integer timestamp is stored as its decimal text, so readers always find a string here,
    // e.g. 1700 becomes "1700".
    if (auto value = raw.find("timestamp"); value != raw.end() && !value->is_null()) {
        clean["timestamp"] = value->is_number_integer() ? std::to_string(value->get<std::int64_t>())
                                                         : bounded_text(*value, "timestamp", 20);
    }
    return clean;
}

// Seeded media are stored as paths on the storage base; answers carry absolute links.
void absolutize_links(json& content, const std::string& origin) {
    // Non-object content is left untouched; the function recurses through quote.content so nested
    // media get the same rewrite.
    if (!content.is_object()) return;
    if (auto media = content.find("media"); media != content.end() && media->is_array()) {
        for (auto& entry : *media) {
            if (!entry.is_object()) continue;
            for (const char* field : {"url", "poster"}) {
                auto link = entry.find(field);
                // A stored path such as "/api-sfs/files/a.png" becomes origin + path; links that
                // already start with http stay unchanged.
                if (link != entry.end() && link->is_string() && is_stored_path(link->get_ref<const std::string&>()))
                    *link = origin + link->get<std::string>();
            }
        }
    }
    if (auto quote = content.find("quote"); quote != content.end() && quote->is_object()) {
        if (auto nested = quote->find("content"); nested != quote->end()) absolutize_links(*nested, origin);
    }
}

// Parses without exceptions: malformed or non-object stored text yields an empty object, so one
// bad row cannot fail a whole listing.
json parse_content(const std::string& text, const std::string& origin) {
    auto content = json::parse(text, nullptr, false);
    if (!content.is_object()) return json::object();
    absolutize_links(content, origin);
    return content;
}

// Chat ids travel as strings in every record and as keys of each_chat.
std::string chat_id_text(std::int64_t id) { return std::to_string(id); }

// Wraps the term in % wildcards and escapes %, _ and the backslash so they match literally under
// ESCAPE '\': "50%_x" becomes "%50\%\_x%".
std::string like_pattern(std::string_view term) {
    std::string pattern = "%";
    for (char c : term) {
        if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

// Joins the non-empty parts with single spaces: {"Ann", "", "Lee"} gives "Ann Lee", all empty
// gives "".
std::string join_names(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out += part;
    }
    return out;
}

// One row of kMessageColumns, in the same column order that read_message_rows reads.
struct MessageRow {
    std::int64_t id = 0;
    std::int64_t author_id = 0;
    std::string author;
    std::string author_avatar;
    std::int64_t created_at = 0;
    std::string content;
    bool is_edited = false;
    bool is_deleted = false;
    std::optional<std::int64_t> poll_id;
};

// The records as JSON text, one per row. Long histories are written straight to text: stored
// contents are already clean JSON and only need touching when they hold seeded storage paths.
std::vector<std::string> render_messages(Database& db, std::int64_t chat_id, std::int64_t viewer,
                                         const std::vector<MessageRow>& rows, bool one_message, const std::string& origin) {
    // Returns one JSON text per row in the order of rows; an empty rows list returns before any of
    // the chat-wide queries run.
    std::vector<std::string> records;
    if (rows.empty()) return records;
    records.reserve(rows.size());

    // Each member's read mark with their pre-escaped readed_by entry, built once and reused for
    // every row.
    struct ReaderText {
        std::int64_t user_id;
        std::int64_t last_read_id;
        std::string text;
    };
    std::vector<ReaderText> readers;
    {
        // Only members with a read mark above 0 can appear in readed_by, ordered by when they
        // joined.
        auto statement = db.prepare(
            "SELECT m.user_id, m.last_read_id, u.username, COALESCE(u.avatar, '') FROM chat_members m "
            "JOIN users u ON u.id = m.user_id WHERE m.chat_id = ?1 AND m.last_read_id > 0 ORDER BY m.joined_at, m.user_id");
        statement.bind_all(chat_id);
        while (statement.step())
            readers.push_back({statement.int64(0), statement.int64(1),
                               json_text(json{{"username", statement.text(2)}, {"user_avatar", statement.text(3)}})});
    }

    // Reactions grouped per message id, each list ordered by when a reaction was first given;
    // is_my is true when the viewer is among the givers.
    std::unordered_map<std::int64_t, json> reactions;
    {
        // For a single message only its own reactions are read; otherwise every reaction in the
        // chat is read in one query, including messages not in rows.
        auto statement = one_message
                             ? db.prepare(
                                   "SELECT r.message_id, r.reaction_id, x.emoji, COUNT(*), MAX(r.user_id = ?2), "
                                   "MIN(r.given_at) AS first FROM message_reactions r JOIN reactions x ON x.id = r.reaction_id "
                                   "WHERE r.message_id = ?1 GROUP BY r.message_id, r.reaction_id "
                                   "ORDER BY r.message_id, first, r.reaction_id")
                             : db.prepare(
                                   "SELECT r.message_id, r.reaction_id, x.emoji, COUNT(*), MAX(r.user_id = ?2), "
                                   "MIN(r.given_at) AS first FROM message_reactions r JOIN messages m ON m.id = r.message_id "
                                   "JOIN reactions x ON x.id = r.reaction_id WHERE m.chat_id = ?1 "
                                   "GROUP BY r.message_id, r.reaction_id ORDER BY r.message_id, first, r.reaction_id");
        // ?1 is the message id in the single form and the chat id in the chat-wide form; ?2 is the
        // viewer in both.
        statement.bind_all(one_message ? rows.front().id : chat_id, viewer);
        while (statement.step()) {
            auto& entry = reactions[statement.int64(0)];
            if (entry.is_null()) entry = json::array();
            entry.push_back({{"reaction_id", statement.int64(1)},
                             {"emoji", {{"emoji", statement.text(2)}}},
                             {"count", statement.int64(3)},
                             {"is_my", statement.int64(4) != 0}});
        }
    }

    // Rendered poll texts by poll id, so a poll carried by several rows is rendered once; an empty
    // string marks a poll that no longer exists.
    std::unordered_map<std::int64_t, std::string> polls;
    const std::string chat_field = ",\"chat\":" + json_text(chat_id_text(chat_id));
    // Authors repeat across a history, so each distinct name or avatar is escaped once and the
    // cached text is appended thereafter.
    std::unordered_map<std::string, std::string> names;  // author and avatar texts, escaped once
    auto escaped = [&names](const std::string& text) -> const std::string& {
        auto found = names.find(text);
        if (found == names.end()) found = names.emplace(text, json_text(text)).first;
        return found->second;
    };
    for (const auto& row : rows) {
        std::string record;
        record.reserve(256 + row.content.size());
        record += "{\"message_id\":";
        record += std::to_string(row.id);
        record += chat_field;
        record += ",\"author\":";
        record += escaped(row.author);
        record += ",\"author_avatar\":";
        record += escaped(row.author_avatar);
        record += ",\"creation_datetime\":";
        record += std::to_string(row.created_at);
        record += ",\"content\":";
        // Deleted rows and content that is not a JSON object text render as {}; the first byte
        // check avoids parsing such rows.
        if (row.is_deleted || row.content.empty() || row.content.front() != '{') {
            record += "{}";
        } else if (row.content.find("\"/api-") != std::string::npos) {
            record += json_text(parse_content(row.content, origin));
        } else {
            record += row.content;
        }
        record += row.is_edited ? ",\"is_edited\":true" : ",\"is_edited\":false";
        record += row.is_deleted ? ",\"is_deleted\":true" : ",\"is_deleted\":false";
        record += ",\"is_bookmarked\":false,\"reactions\":";
        auto found = reactions.find(row.id);
        // A deleted message shows no reactions even when rows for it remain.
        record += found != reactions.end() && !row.is_deleted ? json_text(found->second) : "[]";
        record += ",\"readed_by\":[";
        bool first = true;
        // A member is listed when their mark has reached the row and they did not write it: with
        // last_read_id 10, rows 8 and 10 list them, row 12 does not.
        for (const auto& reader : readers) {
            if (reader.user_id == row.author_id || reader.last_read_id < row.id) continue;
            if (!first) record += ',';
            record += reader.text;
            first = false;
        }
        record += ']';
        // The poll is rendered with this call's viewer, so voted_for reflects that viewer; deleted
        // messages carry no poll key.
        if (row.poll_id && !row.is_deleted) {
            auto cached = polls.find(*row.poll_id);
            if (cached == polls.end()) {
                auto poll = poll_record(db, *row.poll_id, viewer);
                cached = polls.emplace(*row.poll_id, poll.is_null() ? std::string() : json_text(poll)).first;
            }
            if (!cached->second.empty()) {
                record += ",\"poll\":";
                record += cached->second;
            }
        }
        record += '}';
        records.push_back(std::move(record));
    }
    return records;
}

// Reserves the exact length up front: two brackets plus each record and one comma per record, one
// more than needed.
std::string as_list(const std::vector<std::string>& records) {
    std::size_t size = 2;
    for (const auto& record : records) size += record.size() + 1;
    std::string list;
    list.reserve(size);
    list += '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) list += ',';
        list += records[i];
    }
    list += ']';
    return list;
}

// Expects the nine columns in the order of kMessageColumns; poll_id may be NULL.
std::vector<MessageRow> read_message_rows(Statement& statement) {
    std::vector<MessageRow> rows;
    while (statement.step()) {
        MessageRow row;
        row.id = statement.int64(0);
        row.author_id = statement.int64(1);
        row.author = statement.text(2);
        row.author_avatar = statement.text(3);
        row.created_at = statement.int64(4);
        row.content = statement.text(5);
        row.is_edited = statement.int64(6) != 0;
        row.is_deleted = statement.int64(7) != 0;
        row.poll_id = statement.optional_int64(8);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Shared head of every message query; callers append a WHERE and ORDER BY, and read_message_rows
// depends on this column order.
constexpr const char* kMessageColumns =
    "SELECT m.id, m.author_id, u.username, COALESCE(u.avatar, ''), m.created_at, m.content, m.is_edited, "
    "m.is_deleted, m.poll_id FROM messages m JOIN users u ON u.id = m.author_id ";

// The light form of a chat's latest message kept in `each_chat`.
json last_message_entry(Statement& statement, int first_column, std::int64_t chat_id, const std::string& origin) {
    // first_column points at the message id; a NULL there means the LEFT JOIN found no latest
    // message, which yields null. The next six columns are author, avatar, time, content,
    // is_edited and is_deleted.
    if (statement.is_null(first_column)) return nullptr;
    bool deleted = statement.int64(first_column + 6) != 0;
    return json{{"message_id", statement.int64(first_column)},
                {"chat", chat_id_text(chat_id)},
                {"author", statement.text(first_column + 1)},
                {"author_avatar", statement.text(first_column + 2)},
                {"creation_datetime", statement.int64(first_column + 3)},
                {"content", deleted ? json::object() : parse_content(statement.text(first_column + 4), origin)},
                {"is_edited", statement.int64(first_column + 5) != 0},
                {"is_deleted", deleted}};
}

// A chat counts only when it has unread messages and the user has not muted it: with personal
// unread 2, public unread 0 and a muted event with unread 5, chats and chats_personal are 1 and
// the rest 0.
json chat_aggregates(Database& db, std::int64_t user_id) {
    auto statement = db.prepare(
        "SELECT COALESCE(SUM(live), 0), COALESCE(SUM(live AND is_public = 0 AND is_event = 0), 0), "
        "COALESCE(SUM(live AND is_public = 1 AND is_event = 0), 0), COALESCE(SUM(live AND is_event = 1), 0), "
        "COALESCE(SUM(live AND is_favorite = 1), 0) FROM ("
        "SELECT m.unread > 0 AND COALESCE(p.is_muted, 0) = 0 AS live, c.is_public, c.is_event, "
        "COALESCE(p.is_favorite, 0) AS is_favorite FROM chat_members m JOIN chats c ON c.id = m.chat_id "
        "LEFT JOIN chat_prefs p ON p.chat_id = m.chat_id AND p.user_id = m.user_id WHERE m.user_id = ?1)");
    statement.bind_all(user_id);
    // The aggregate subquery always yields one row, and COALESCE turns the sums of a user with no
    // chats into 0.
    statement.step();
    return json{{"chats", statement.int64(0)},          {"chats_personal", statement.int64(1)},
                {"chats_public", statement.int64(2)},   {"chats_events", statement.int64(3)},
                {"chats_favorite", statement.int64(4)}};
}

}  // namespace

// Returns nullopt when no chat has the id; boolean columns are read as nonzero integers.
std::optional<ChatRow> load_chat(Database& db, std::int64_t chat_id) {
    auto statement = db.prepare(
        "SELECT id, name, description, avatar, creator_id, is_public, is_event, is_saved, created_at FROM chats "
        "WHERE id = ?1");
    statement.bind_all(chat_id);
    if (!statement.step()) return std::nullopt;
    ChatRow chat;
    chat.id = statement.int64(0);
    chat.name = statement.text(1);
    chat.description = statement.text(2);
    chat.avatar = statement.text(3);
    chat.creator_id = statement.int64(4);
    chat.is_public = statement.int64(5) != 0;
    chat.is_event = statement.int64(6) != 0;
    chat.is_saved = statement.int64(7) != 0;
    chat.created_at = statement.int64(8);
    return chat;
}

// True when a membership row exists, regardless of read state.
bool is_member(Database& db, std::int64_t chat_id, std::int64_t user_id) {
    auto statement = db.prepare("SELECT 1 FROM chat_members WHERE chat_id = ?1 AND user_id = ?2");
    statement.bind_all(chat_id, user_id);
    return statement.step();
}

std::vector<std::int64_t> chat_member_ids(Database& db, std::int64_t chat_id) {
    auto statement = db.prepare("SELECT user_id FROM chat_members WHERE chat_id = ?1");
    statement.bind_all(chat_id);
    std::vector<std::int64_t> ids;
    while (statement.step()) ids.push_back(statement.int64(0));
    return ids;
}

// A private chat the user is not in answers 404 exactly like a missing chat.
ChatRow visible_chat(Database& db, const std::string& chat_id, std::int64_t user_id) {
    auto chat = load_chat(db, path_id(chat_id));
    if (!chat || (!chat->is_public && !is_member(db, chat->id, user_id))) throw detail_error(404, "Not found.");
    return *chat;
}

// Runs visible_chat first, so a missing or hidden private chat still answers 404; only a visible
// public chat answers 403 to a non-member.
ChatRow member_chat(Database& db, const std::string& chat_id, std::int64_t user_id) {
    auto chat = visible_chat(db, chat_id, user_id);
    if (!is_member(db, chat.id, user_id)) throw detail_error(403, "You are not a member of this chat.");
    return chat;
}

// Falls back to the username when first, third and last name are all empty; an unknown user yields
// an empty string.
std::string display_name(Database& db, std::int64_t user_id) {
    auto statement = db.prepare("SELECT first_name, third_name, last_name, username FROM users WHERE id = ?1");
    statement.bind_all(user_id);
    if (!statement.step()) return {};
    auto name = join_names({statement.text(0), statement.text(1), statement.text(2)});
    return name.empty() ? statement.text(3) : name;
}

// Same fullname rule as display_name but without the username fallback; an unknown user yields an
// empty object.
json user_reference(Database& db, std::int64_t user_id) {
    auto statement = db.prepare("SELECT username, first_name, third_name, last_name, COALESCE(avatar, '') FROM users WHERE id = ?1");
    statement.bind_all(user_id);
    if (!statement.step()) return json::object();
    return json{{"username", statement.text(0)},
                {"fullname", join_names({statement.text(1), statement.text(2), statement.text(3)})},
                {"avatar", statement.text(4)}};
}

// Builds one SQL statement per list kind; ?1 is always the viewer, ?2 is the other user or the
// chat id, and ?3 the LIKE pattern.
json chat_records(Database& db, std::int64_t viewer, ChatList list, const std::string& origin, std::int64_t other,
                  const std::string& term) {
    // These lists need a membership row, so an inner join drops chats the viewer is not in; the
    // rest use a left join and filter visibility explicitly.
    bool members_only = list == ChatList::personal || list == ChatList::shared_with;
    std::string sql =
        "SELECT c.id, c.name, c.description, c.avatar, cu.username, c.is_public, c.is_event, c.is_saved, c.event_id, "
        "c.event_type, c.created_at, m.user_id IS NOT NULL, COALESCE(m.last_read_id, 0), COALESCE(m.unread, 0), "
        "COALESCE(p.is_favorite, 0), COALESCE(p.is_muted, 0), "
        "(SELECT COUNT(*) FROM chat_members s WHERE s.chat_id = c.id), lm.id, lm.created_at, lm.content, lm.is_deleted, "
        "EXISTS (SELECT 1 FROM chat_members x WHERE x.chat_id = c.id AND x.user_id != lm.author_id "
        "AND x.last_read_id >= lm.id) FROM chats c JOIN users cu ON cu.id = c.creator_id ";
    sql += members_only ? "JOIN chat_members m ON m.chat_id = c.id AND m.user_id = ?1 "
                        : "LEFT JOIN chat_members m ON m.chat_id = c.id AND m.user_id = ?1 ";
    sql += "LEFT JOIN chat_prefs p ON p.chat_id = c.id AND p.user_id = ?1 LEFT JOIN messages lm ON lm.id = c.last_message_id ";
    // A chat is visible when the viewer is a member or it is public.
    constexpr const char* visible = "(m.user_id IS NOT NULL OR c.is_public = 1)";
    switch (list) {
        case ChatList::personal:
            sql += "WHERE c.is_public = 0 AND c.is_event = 0 ";
            break;
        case ChatList::public_chats:
            sql += "WHERE c.is_public = 1 AND c.is_event = 0 ";
            break;
        case ChatList::events:
            sql += std::string("WHERE c.is_event = 1 AND ") + visible + " ";
            break;
        case ChatList::favorites:
            sql += std::string("WHERE p.is_favorite = 1 AND ") + visible + " ";
            break;
        case ChatList::shared_with:
            sql += "WHERE c.is_public = 0 AND c.is_event = 0 AND c.is_saved = 0 AND EXISTS "
                   "(SELECT 1 FROM chat_members o WHERE o.chat_id = c.id AND o.user_id = ?2) ";
            break;
        case ChatList::one:
            sql += std::string("WHERE c.id = ?2 AND ") + visible + " ";
            break;
        case ChatList::search:
            sql += std::string("WHERE ") + visible +
                   " AND (c.name LIKE ?3 ESCAPE '\\' OR c.description LIKE ?3 ESCAPE '\\' OR (c.name = '' AND EXISTS "
                   "(SELECT 1 FROM chat_members o JOIN users u ON u.id = o.user_id WHERE o.chat_id = c.id "
                   "AND o.user_id != ?1 AND (u.username LIKE ?3 ESCAPE '\\' OR u.first_name LIKE ?3 ESCAPE '\\' "
                   "OR u.last_name LIKE ?3 ESCAPE '\\')))) ";
            break;
    }
    // Chats with the newest latest message come first; chats without messages sort last, newest
    // chat id first among them.
    sql += "ORDER BY COALESCE(c.last_message_id, 0) DESC, c.id DESC";

    auto statement = db.prepare(sql);
    statement.bind(1, viewer);
    // Unused placeholders are left unbound, so only the list kinds that name ?2 or ?3 bind them.
    if (list == ChatList::shared_with || list == ChatList::one) statement.bind(2, other);
    if (list == ChatList::search) statement.bind(3, like_pattern(term));

    struct Unnamed {
        std::size_t index;
        std::int64_t chat_id;
    };
    std::vector<Unnamed> unnamed;
    json records = json::array();
    while (statement.step()) {
        std::int64_t chat_id = statement.int64(0);
        bool is_public = statement.int64(5) != 0;
        bool is_event = statement.int64(6) != 0;
        bool subscribed = statement.int64(11) != 0;
        std::int64_t last_read = statement.int64(12);
        json additional = {
            {"is_subscribed", subscribed},
            {"is_favorite", statement.int64(14) != 0},
            {"is_muted", statement.int64(15) != 0},
            {"subscribers_count", statement.int64(16)},
            {"last_message_id", subscribed && last_read > 0 ? json(last_read) : json(nullptr)},
        };
        // Messages are for members: others see a public chat's description, not its latest line.
        if (subscribed && !statement.is_null(17)) {
            // Status "read" means at least one member other than the author has a read mark at or
            // past the latest message.
            bool deleted = statement.int64(20) != 0;
            additional["most_recent_message"] = {
                {"message_id", statement.int64(17)},
                {"content", deleted ? json::object() : parse_content(statement.text(19), origin)},
                {"creation_datetime", statement.int64(18)},
                {"status", statement.int64(21) != 0 ? "read" : "delivered"},
            };
        }
        // An event chat without an event type is reported as "future".
        if (is_event) {
            additional["event"] = {{"event_id", statement.optional_text(8) ? json(statement.text(8)) : json(nullptr)},
                                   {"event_type", statement.optional_text(9) ? json(statement.text(9)) : json("future")}};
        }
        json record = {
            {"chat_id", chat_id_text(chat_id)},
            {"chat_name", statement.text(1)},
            {"chat_avatar", statement.text(3)},
            {"chat_description", statement.text(2)},
            {"creator", statement.text(4)},
            {"is_public", is_public},
            {"is_event", is_event},
            {"unread_messages", subscribed ? statement.int64(13) : 0},
            {"creation_datetime", statement.int64(10)},
            {"additional_data", std::move(additional)},
        };
        // Records are collected first and renamed afterwards, since naming needs its own query per
        // chat while the main statement is still stepping.
        if (statement.text(1).empty() && !is_public) unnamed.push_back({records.size(), chat_id});
        records.push_back(std::move(record));
    }

    // A personal chat without a name is called after the other members, as its members see it.
    for (const auto& chat : unnamed) {
        // At most four other members, in joining order, give the name; a chat whose only member is
        // the viewer ends up with an empty name.
        auto others = db.prepare(
            "SELECT u.first_name, u.third_name, u.last_name, u.username, COALESCE(u.avatar, '') FROM chat_members m "
            "JOIN users u ON u.id = m.user_id WHERE m.chat_id = ?1 AND m.user_id != ?2 ORDER BY m.joined_at, m.user_id "
            "LIMIT 4");
        others.bind_all(chat.chat_id, viewer);
        std::vector<std::string> names;
        std::string avatar;
        while (others.step()) {
            auto name = join_names({others.text(0), others.text(1), others.text(2)});
            names.push_back(name.empty() ? others.text(3) : name);
            avatar = others.text(4);
        }
        std::string joined;
        // Names are joined with ", ", e.g. "Ann Lee, bob".
        for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
        auto& record = records[chat.index];
        record["chat_name"] = joined;
        // The other member's avatar is used only for a one-to-one chat with no avatar of its own;
        // with several others it would be the last one read.
        if (record["chat_avatar"].get_ref<const std::string&>().empty() && names.size() == 1) record["chat_avatar"] = avatar;
    }

    // Search answers use the summary shape with the membership fields lifted to the top level, and
    // still carry additional_data.
    if (list == ChatList::search) {
        json results = json::array();
        for (auto& record : records) {
            auto& additional = record["additional_data"];
            auto result = chat_summary(record);
            result["is_subscribed"] = additional["is_subscribed"];
            result["is_favorite"] = additional["is_favorite"];
            result["is_muted"] = additional["is_muted"];
            result["no_read"] = record["unread_messages"];
            result["most_recent_message"] = additional.value("most_recent_message", json(nullptr));
            result["additional_data"] = additional;
            results.push_back(std::move(result));
        }
        return results;
    }
    return records;
}

// Goes through the same visibility filter as the lists, so a private chat of which the viewer is
// not a member answers 404.
json chat_record(Database& db, std::int64_t viewer, std::int64_t chat_id, const std::string& origin) {
    auto records = chat_records(db, viewer, ChatList::one, origin, chat_id);
    if (records.empty()) throw detail_error(404, "Not found.");
    return records.front();
}

// Copies the seven common fields; at throws if a record lacks any of them.
json chat_summary(const json& record) {
    json summary = json::object();
    for (const char* field : {"chat_id", "chat_name", "chat_avatar", "chat_description", "creator", "is_public", "is_event"})
        summary[field] = record.at(field);
    return summary;
}

// Returns the user's existing saved-messages chat if one exists; otherwise it creates one and
// makes the user its only member.
std::int64_t ensure_saved_messages(Database& db, std::int64_t user_id, std::int64_t now) {
    auto existing = db.prepare("SELECT id FROM chats WHERE creator_id = ?1 AND is_saved = 1");
    existing.bind_all(user_id);
    if (existing.step()) return existing.int64(0);
    db.run("INSERT INTO chats (name, creator_id, is_saved, created_at) VALUES (?1, ?2, 1, ?3)", kSavedMessagesName,
           user_id, now);
    auto chat_id = db.last_insert_rowid();
    add_member(db, chat_id, user_id, now);
    return chat_id;
}

// The NOT EXISTS guard makes adding an existing member a no-op, so the earlier join time and read
// mark are kept.
void add_member(Database& db, std::int64_t chat_id, std::int64_t user_id, std::int64_t now) {
    // A new member has read nothing before joining: the mark starts at the latest message.
    db.run("INSERT INTO chat_members (chat_id, user_id, joined_at, last_read_id, unread) "
           "SELECT ?1, ?2, ?3, COALESCE((SELECT last_message_id FROM chats WHERE id = ?1), 0), 0 "
           "WHERE NOT EXISTS (SELECT 1 FROM chat_members WHERE chat_id = ?1 AND user_id = ?2)",
           chat_id, user_id, now);
}

// Deleting a membership that does not exist changes nothing.
void remove_member(Database& db, std::int64_t chat_id, std::int64_t user_id) {
    db.run("DELETE FROM chat_members WHERE chat_id = ?1 AND user_id = ?2", chat_id, user_id);
}

// Entry point for client content: starts the quote depth at 0 and returns a rebuilt object or
// throws a 400 field error.
json clean_content(const json& raw) { return clean_content_at(raw, 0); }

// Stored content as a JSON object with stored media paths made absolute; malformed text yields an
// empty object.
json stored_content(const std::string& text, const std::string& origin) { return parse_content(text, origin); }

// Media upload status, url and poster and any "ogp" key are ignored, so finishing an upload does
// not count as an edit while changed text or media types do.
bool is_edit(const json& before, const json& after, const std::string& origin) {
    auto comparable = [&origin](json content) {
        // Absolute and relative forms of the same stored path must compare equal in nested quotes,
        // whose media keep their links.
        absolutize_links(content, origin);
        content.erase("ogp");
        if (auto media = content.find("media"); media != content.end() && media->is_array()) {
            for (auto& entry : *media) {
                if (!entry.is_object()) continue;
                entry.erase("status");
                entry.erase("url");
                entry.erase("poster");
            }
        }
        return content;
    };
    return comparable(before) != comparable(after);
}

// Expects cleaned content: a text value that is not a string would throw here. A message with only
// an empty text and an empty media list has no substance.
bool content_has_substance(const json& content) {
    auto text = content.find("text");
    bool has_text = text != content.end() && !text->get_ref<const std::string&>().empty();
    auto media = content.find("media");
    bool has_media = media != content.end() && !media->empty();
    return has_text || has_media || content.contains("quote") || content.contains("poll") || content.contains("action");
}

// Stores the message, makes it the chat's latest, and updates every member's counter in the same
// sequence.
std::int64_t insert_message(Database& db, std::int64_t chat_id, std::int64_t author_id, const json& content,
                            std::int64_t now) {
    std::optional<std::int64_t> poll_id;
    // clean_content has already turned a numeric-string poll into an integer, so get<int64_t>
    // reads it directly.
    if (content.contains("poll")) poll_id = content["poll"].get<std::int64_t>();
    bool is_service = content.contains("action");
    db.run("INSERT INTO messages (chat_id, author_id, created_at, content, search_text, is_service, poll_id) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
           chat_id, author_id, now, json_text(content), is_service ? std::string() : content.value("text", std::string()),
           is_service, poll_id);
    // Read right after the insert so that the id belongs to this message.
    auto message_id = db.last_insert_rowid();
    db.run("UPDATE chats SET last_message_id = ?2 WHERE id = ?1", chat_id, message_id);
    // Every other member gains one unread message, whether or not they muted the chat.
    db.run("UPDATE chat_members SET unread = unread + 1 WHERE chat_id = ?1 AND user_id != ?2", chat_id, author_id);
    // Whoever writes has seen the chat up to their own message.
    db.run("UPDATE chat_members SET last_read_id = ?3, unread = 0 WHERE chat_id = ?1 AND user_id = ?2", chat_id,
           author_id, message_id);
    return message_id;
}

std::int64_t insert_service_message(Database& db, std::int64_t chat_id, std::int64_t user_id, std::string_view action,
                                    std::int64_t now, std::optional<std::int64_t> subject) {
    json content = {{"user", user_reference(db, subject.value_or(user_id))},
                    {"action", action},
                    {"timestamp", std::to_string(now)}};
    return insert_message(db, chat_id, user_id, content, now);
}

// Recomputes unread from scratch as the messages after the read mark that others wrote and that
// are not deleted; without a user id it recounts every member of the chat.
void recount_unread(Database& db, std::int64_t chat_id, std::optional<std::int64_t> user_id) {
    constexpr const char* count =
        "UPDATE chat_members SET unread = (SELECT COUNT(*) FROM messages m WHERE m.chat_id = chat_members.chat_id "
        "AND m.id > chat_members.last_read_id AND m.author_id != chat_members.user_id AND m.is_deleted = 0) "
        "WHERE chat_id = ?1";
    if (user_id) {
        db.run(std::string(count) + " AND user_id = ?2", chat_id, *user_id);
    } else {
        db.run(count, chat_id);
    }
}

namespace {

// Returns rendered records; the one-message form also restricts to the chat, so an id from another
// chat finds nothing.
std::vector<std::string> select_messages(Database& db, std::int64_t chat_id, std::int64_t viewer, const MessageQuery& query,
                                         const std::string& origin) {
    std::string sql = kMessageColumns;
    switch (query.selection) {
        case MessageSelection::whole_chat:
            sql += "WHERE m.chat_id = ?1 ORDER BY m.id";
            break;
        case MessageSelection::one:
            sql += "WHERE m.chat_id = ?1 AND m.id = ?2";
            break;
        case MessageSelection::search:
            // Search skips deleted and service messages and matches the stored search text, not
            // the rendered content.
            sql += "WHERE m.chat_id = ?1 AND m.is_deleted = 0 AND m.is_service = 0 AND m.search_text LIKE ?2 ESCAPE '\\' ";
            sql += query.oldest_first ? "ORDER BY m.id" : "ORDER BY m.id DESC";
            break;
    }
    auto statement = db.prepare(sql);
    statement.bind(1, chat_id);
    if (query.selection == MessageSelection::one) statement.bind(2, query.message_id);
    // The term is escaped by like_pattern, so % and _ typed by a user match literally.
    if (query.selection == MessageSelection::search) statement.bind(2, like_pattern(query.term));
    auto rows = read_message_rows(statement);
    return render_messages(db, chat_id, viewer, rows, query.selection == MessageSelection::one, origin);
}

}  // namespace

// The whole selection rendered and joined into one JSON list text.
std::string message_list_text(Database& db, std::int64_t chat_id, std::int64_t viewer, const MessageQuery& query,
                              const std::string& origin) {
    return as_list(select_messages(db, chat_id, viewer, query, origin));
}

std::string message_record_text(Database& db, std::int64_t chat_id, std::int64_t message_id, std::int64_t viewer,
                                const std::string& origin) {
    MessageQuery query;
    query.selection = MessageSelection::one;
    query.message_id = message_id;
    auto records = select_messages(db, chat_id, viewer, query, origin);
    // An id not in this chat, or not present at all, answers 404.
    if (records.empty()) throw detail_error(404, "Message not found.");
    return records.front();
}

json message_record(Database& db, std::int64_t chat_id, std::int64_t message_id, std::int64_t viewer,
                    const std::string& origin) {
    // The text form parsed back, for callers that need to edit the record as JSON.
    return json::parse(message_record_text(db, chat_id, message_id, viewer, origin));
}

// Same entry shape as render_messages gives each reaction, for a single message.
json reaction_summaries(Database& db, std::int64_t message_id, std::int64_t viewer) {
    auto statement = db.prepare(
        "SELECT r.reaction_id, x.emoji, COUNT(*), MAX(r.user_id = ?2), MIN(r.given_at) AS first "
        "FROM message_reactions r JOIN reactions x ON x.id = r.reaction_id WHERE r.message_id = ?1 "
        "GROUP BY r.reaction_id ORDER BY first, r.reaction_id");
    statement.bind_all(message_id, viewer);
    json list = json::array();
    while (statement.step()) {
        list.push_back({{"reaction_id", statement.int64(0)},
                        {"emoji", {{"emoji", statement.text(1)}}},
                        {"count", statement.int64(2)},
                        {"is_my", statement.int64(3) != 0}});
    }
    return list;
}

// Returns null when the poll does not exist; percentages are shares of all votes cast, rounded to
// one decimal.
json poll_record(Database& db, std::int64_t poll_id, std::int64_t viewer) {
    auto poll = db.prepare(
        "SELECT p.id, p.chat_id, u.username, p.name, p.description, p.is_anonymous, p.is_multiple, p.created_at "
        "FROM polls p JOIN users u ON u.id = p.creator_id WHERE p.id = ?1");
    poll.bind_all(poll_id);
    if (!poll.step()) return nullptr;
    json record = {
        {"poll_id", poll.int64(0)},
        {"chat", poll.is_null(1) ? json(nullptr) : json(chat_id_text(poll.int64(1)))},
        {"creator", poll.text(2)},
        {"poll_name", poll.text(3)},
        {"poll_description", poll.text(4)},
        {"is_anonymous", poll.int64(5) != 0},
        {"is_multiple_choices", poll.int64(6) != 0},
        {"creation_datetime", poll.int64(7)},
    };
    auto options = db.prepare(
        "SELECT o.id, o.name, (SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id) FROM poll_options o "
        "WHERE o.poll_id = ?1 ORDER BY o.id");
    options.bind_all(poll_id);
    json list = json::array();
    std::int64_t total = 0;
    while (options.step()) {
        total += options.int64(2);
        list.push_back({{"option_id", options.int64(0)}, {"option_name", options.text(1)}, {"votes_count", options.int64(2)}});
    }
    for (auto& option : list) {
        // With votes 1 and 2, total 3: shares are 33.33 and 66.67, which round to 33.3 and 66.7;
        // with no votes every share is 0.
        double share = total == 0 ? 0.0 : option["votes_count"].get<double>() * 100.0 / static_cast<double>(total);
        option["percentage_votes"] = std::round(share * 10.0) / 10.0;
    }
    record["options"] = std::move(list);
    json voted_for = json::array();
    // Viewer 0 stands for the shared render in push_message, which skips the viewer's votes and
    // leaves voted_for empty.
    if (viewer != 0) {
        auto votes = db.prepare("SELECT option_id FROM poll_votes WHERE poll_id = ?1 AND user_id = ?2 ORDER BY option_id");
        votes.bind_all(poll_id, viewer);
        while (votes.step()) voted_for.push_back(votes.int64(0));
    }
    record["voted_for"] = std::move(voted_for);
    return record;
}

// The aggregate counts plus an each_chat entry for every chat the user belongs to, keyed by chat
// id text.
json chat_counters(Database& db, std::int64_t user_id, const std::string& origin) {
    auto record = chat_aggregates(db, user_id);
    auto statement = db.prepare(
        "SELECT m.chat_id, m.unread, lm.id, u.username, COALESCE(u.avatar, ''), lm.created_at, lm.content, "
        "lm.is_edited, lm.is_deleted FROM chat_members m JOIN chats c ON c.id = m.chat_id "
        "LEFT JOIN messages lm ON lm.id = c.last_message_id LEFT JOIN users u ON u.id = lm.author_id "
        "WHERE m.user_id = ?1");
    statement.bind_all(user_id);
    json each_chat = json::object();
    while (statement.step()) {
        auto chat_id = statement.int64(0);
        each_chat[chat_id_text(chat_id)] = {{"messages", statement.int64(1)},
                                            {"last_message", last_message_entry(statement, 2, chat_id, origin)}};
    }
    record["each_chat"] = std::move(each_chat);
    return record;
}

// Strips the chat keys from each listed user's stored counters record; rows that are not valid
// JSON or hold none of these keys are not written.
void release_counter_overrides(Database& db, const std::vector<std::int64_t>& users) {
    for (auto user_id : users) {
        db.run("UPDATE counters SET record = json_remove(record, '$.chats', '$.chats_personal', '$.chats_public', "
               "'$.chats_events', '$.chats_favorite', '$.each_chat') WHERE user_id = ?1 AND json_valid(record) AND "
               "(json_type(record, '$.chats') IS NOT NULL OR json_type(record, '$.chats_personal') IS NOT NULL OR "
               "json_type(record, '$.chats_public') IS NOT NULL OR json_type(record, '$.chats_events') IS NOT NULL OR "
               "json_type(record, '$.chats_favorite') IS NOT NULL OR json_type(record, '$.each_chat') IS NOT NULL)",
               user_id);
    }
}

// Re-sends every message that carries the poll, so receivers get the new vote counts.
void push_poll_messages(Services& services, std::int64_t poll_id, const std::string& origin) {
    std::vector<std::int64_t> carriers;
    {
        auto statement = services.db.prepare("SELECT id FROM messages WHERE poll_id = ?1");
        statement.bind_all(poll_id);
        while (statement.step()) carriers.push_back(statement.int64(0));
    }
    for (auto message_id : carriers) push_message(services, message_id, origin);
}

// Sends the current record of the message to its chat members plus the users in also; a message
// that no longer exists sends nothing.
void push_message(Services& services, std::int64_t message_id, const std::string& origin,
                  const std::vector<std::int64_t>& also) {
    auto& db = services.db;
    std::int64_t chat_id = 0;
    std::optional<std::int64_t> poll_id;
    {
        auto statement = db.prepare("SELECT chat_id, poll_id FROM messages WHERE id = ?1");
        statement.bind_all(message_id);
        if (!statement.step()) return;
        chat_id = statement.int64(0);
        poll_id = statement.optional_int64(1);
    }
    auto members = chat_member_ids(db, chat_id);
    // A user both in the chat and in also is still sent one frame: the set and the map below
    // collapse duplicates.
    members.insert(members.end(), also.begin(), also.end());
    if (members.empty()) return;
    // Reactions and votes make a record differ per receiver; everyone else shares one text.
    std::unordered_set<std::int64_t> personal;
    {
        auto statement = db.prepare(
            "SELECT user_id FROM message_reactions WHERE message_id = ?1 "
            "UNION SELECT user_id FROM poll_votes WHERE poll_id = ?2");
        // With no poll, 0 is bound as the poll id.
        statement.bind_all(message_id, poll_id.value_or(0));
        while (statement.step()) personal.insert(statement.int64(0));
    }
    std::unordered_set<std::int64_t> shared_receivers;
    std::unordered_map<std::int64_t, std::shared_ptr<const std::string>> own_frames;
    // Users who reacted or voted get their own render, since is_my and voted_for depend on them;
    // all others receive the one shared text.
    for (auto member : members) {
        if (personal.contains(member)) {
            own_frames[member] =
                std::make_shared<const std::string>(message_record_text(db, chat_id, message_id, member, origin));
        } else {
            shared_receivers.insert(member);
        }
    }
    if (!shared_receivers.empty()) {
        // Rendered with viewer 0, so the shared text has no is_my flags set and an empty
        // voted_for.
        services.hub.publish_to_users("messages", shared_receivers, message_record_text(db, chat_id, message_id, 0, origin));
    }
    services.hub.publish_each("messages", own_frames);
}

// Shaped like a message record with a null message id and a "deleted chat" action credited to the
// chat's creator, so it travels on the messages channel.
json deleted_chat_frame(Database& db, const ChatRow& chat, std::int64_t now) {
    auto creator = user_reference(db, chat.creator_id);
    return json{{"message_id", nullptr},
                {"chat", chat_id_text(chat.id)},
                {"author", creator.value("username", "")},
                {"author_avatar", creator.value("avatar", "")},
                {"creation_datetime", now},
                {"content", {{"action", "deleted chat"}, {"user", creator}, {"timestamp", std::to_string(now)}}},
                {"is_edited", false},
                {"is_deleted", false},
                {"is_bookmarked", false},
                {"reactions", json::array()},
                {"readed_by", json::array()}};
}

// The member list is turned into a set, so each user is sent the frame at most once.
void push_deleted_chat(Services& services, const json& frame, const std::vector<std::int64_t>& members) {
    std::unordered_set<std::int64_t> receivers(members.begin(), members.end());
    services.hub.publish_to_users("messages", receivers, json_text(frame));
}

// Each user gets their full aggregate counts but an each_chat holding only this chat, built per
// user and sent with publish_each on "counters".
void push_chat_counters(Services& services, std::int64_t chat_id, const std::vector<std::int64_t>& users,
                        const std::string& origin) {
    auto& db = services.db;
    std::unordered_map<std::int64_t, std::shared_ptr<const std::string>> notices;
    for (auto user_id : users) {
        auto record = chat_aggregates(db, user_id);
        auto statement = db.prepare(
            "SELECT m.unread, lm.id, u.username, COALESCE(u.avatar, ''), lm.created_at, lm.content, lm.is_edited, "
            "lm.is_deleted FROM chat_members m JOIN chats c ON c.id = m.chat_id "
            "LEFT JOIN messages lm ON lm.id = c.last_message_id LEFT JOIN users u ON u.id = lm.author_id "
            "WHERE m.user_id = ?1 AND m.chat_id = ?2");
        statement.bind_all(user_id, chat_id);
        // Default when the user has no membership row in the chat any more: zero messages and no
        // last message.
        json entry = {{"messages", 0}, {"last_message", nullptr}};
        if (statement.step())
            entry = {{"messages", statement.int64(0)}, {"last_message", last_message_entry(statement, 1, chat_id, origin)}};
        record["each_chat"] = {{chat_id_text(chat_id), std::move(entry)}};
        notices[user_id] = std::make_shared<const std::string>(json_text(record));
    }
    services.hub.publish_each("counters", notices);
}

}  // namespace velmora
