// "/polls/v1/": polls, their options, votes and results; "/reactions/v1/": the reaction catalogue.
#include <algorithm>

#include "chat_store.hpp"
#include "families.hpp"

namespace velmora {

namespace {

// Option-count bounds used at creation and kept by add_option and delete_option. The error texts
// below repeat these numbers, so changing a limit here also means changing those texts.
constexpr std::size_t kMinOptions = 2;
constexpr std::size_t kMaxOptions = 20;
// Checked against std::string::size after trimming, so the limit counts bytes, not characters.
constexpr std::size_t kMaxOptionLength = 200;

// chat_id is empty for a poll created without a chat.
struct PollRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> chat_id;
    std::int64_t creator_id = 0;
    bool is_anonymous = false;
    bool is_multiple = false;
};

// Trims spaces, tabs, CR and LF at both ends; a text made only of these becomes empty.
std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A poll of a chat is for that chat's members; a poll without a chat for its creator.
PollRow readable_poll(Database& db, const std::string& poll_id, std::int64_t user_id) {
    // An id that cannot be parsed gets the same "Poll not found." answer as an unknown id.
    auto id = path_id(poll_id, "Poll not found.");
    auto statement = db.prepare("SELECT id, chat_id, creator_id, is_anonymous, is_multiple FROM polls WHERE id = ?1");
    statement.bind_all(id);
    if (!statement.step()) throw detail_error(404, "Poll not found.");
    PollRow poll{statement.int64(0), statement.optional_int64(1), statement.int64(2), statement.int64(3) != 0,
                 statement.int64(4) != 0};
    if (poll.chat_id) {
        // For a chat poll, access depends only on member_chat; the creator gets no separate check
        // here.
        member_chat(db, std::to_string(*poll.chat_id), user_id);
    } else if (poll.creator_id != user_id) {
        // Someone else's chatless poll gets the same 404 as a missing poll.
        throw detail_error(404, "Poll not found.");
    }
    return poll;
}

PollRow own_poll(Database& db, const std::string& poll_id, std::int64_t user_id) {
    // Read access is checked first, so a user who cannot see the poll gets 404. Only a user who
    // can read it but did not create it gets the 403.
    auto poll = readable_poll(db, poll_id, user_id);
    if (poll.creator_id != user_id) throw detail_error(403, "Only the creator of the poll can change it.");
    return poll;
}

std::int64_t option_of(Database& db, const PollRow& poll, const std::string& option_id) {
    auto id = path_id(option_id, "Option not found.");
    // The option must belong to this poll, so an option id from another poll answers 404.
    auto statement = db.prepare("SELECT 1 FROM poll_options WHERE id = ?1 AND poll_id = ?2");
    statement.bind_all(id, poll.id);
    if (!statement.step()) throw detail_error(404, "Option not found.");
    return id;
}

std::int64_t option_count(Database& db, std::int64_t poll_id) {
    auto statement = db.prepare("SELECT COUNT(*) FROM poll_options WHERE poll_id = ?1");
    statement.bind_all(poll_id);
    // COUNT(*) always yields exactly one row, so the step result is not checked.
    statement.step();
    return statement.int64(0);
}

Response create_poll(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    FieldReader fields(request);
    // Name and description default to empty. Only the name is trimmed, at insert time.
    auto name = fields.optional_text("poll_name", 300).value_or("");
    auto description = fields.optional_text("poll_description", 1000).value_or("");
    auto is_anonymous = fields.optional_bool("is_anonymous").value_or(false);
    auto is_multiple = fields.optional_bool("is_multiple_choices").value_or(false);
    auto chat_text = fields.optional_id_text("chat", 18);
    std::vector<std::string> options;
    // options_add must be present and be a JSON array; any other shape records an error and skips
    // the per-entry checks.
    if (!fields.has("options_add") || !fields.raw()["options_add"].is_array()) {
        fields.add_error("options_add", "Expected a list of option names.");
    } else {
        for (const auto& entry : fields.raw()["options_add"]) {
            if (!entry.is_string()) {
                fields.add_error("options_add", "Each option is a text.");
                break;
            }
            auto option = trimmed(entry.get<std::string>());
            // Blank entries are dropped silently and do not count toward the minimum, so ["a", "
            // ", "b"] gives two options and passes.
            if (option.empty()) continue;
            if (option.size() > kMaxOptionLength) {
                fields.add_error("options_add", "An option has at most 200 characters.");
                break;
            }
            options.push_back(std::move(option));
        }
        // The count is checked only when no earlier error was recorded, so the field gets a single
        // message.
        if (fields.ok() && (options.size() < kMinOptions || options.size() > kMaxOptions))
            fields.add_error("options_add", "A poll has 2 to 20 options.");
    }
    // All field validation is finished before the chat lookup and before anything is written.
    fields.finish();
    std::optional<std::int64_t> chat_id;
    // Attaching a poll to a chat goes through member_chat with the caller's id; the poll stores
    // the id it returns.
    if (chat_text) chat_id = member_chat(db, *chat_text, principal.user_id).id;

    // The poll and its options are inserted in one transaction. last_insert_rowid is read right
    // after the poll insert, before any option insert changes it.
    Database::Transaction transaction(db);
    db.run("INSERT INTO polls (chat_id, creator_id, name, description, is_anonymous, is_multiple, created_at) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
           chat_id, principal.user_id, trimmed(name), description, is_anonymous, is_multiple, services.tokens.now());
    auto poll_id = db.last_insert_rowid();
    for (const auto& option : options) db.run("INSERT INTO poll_options (poll_id, name) VALUES (?1, ?2)", poll_id, option);
    transaction.commit();
    return json_response(200, poll_record(db, poll_id, principal.user_id));
}

Response poll_result(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    auto poll = readable_poll(db, request.params["poll_id"], principal.user_id);
    auto record = poll_record(db, poll.id, principal.user_id);
    json votes = json::object();
    // Every option gets an entry with an empty users list, even with no votes and even for
    // anonymous polls. Keys are option ids as strings, because JSON object keys are strings.
    for (const auto& option : record["options"]) votes[std::to_string(option["option_id"].get<std::int64_t>())] = {{"users", json::array()}};
    // Voters of an anonymous poll never leave the server.
    if (!poll.is_anonymous) {
        // Voters are listed per option in the order they voted, with username as the tie-breaker.
        auto statement = db.prepare(
            "SELECT v.option_id, u.username, u.avatar FROM poll_votes v JOIN users u ON u.id = v.user_id "
            "WHERE v.poll_id = ?1 ORDER BY v.option_id, v.voted_at, u.username");
        statement.bind_all(poll.id);
        while (statement.step()) {
            // Uses the option_id column directly as a key, so a vote row for an option missing
            // from the record would add a key without a prior entry.
            votes[std::to_string(statement.int64(0))]["users"].push_back(
                {{"username", statement.text(1)}, {"avatar", statement.is_null(2) ? json(nullptr) : json(statement.text(2))}});
        }
    }
    return json_response(200, json{{"poll_id", poll.id},
                                   {"poll_name", record["poll_name"]},
                                   {"poll_description", record["poll_description"]},
                                   {"is_anonymous", poll.is_anonymous},
                                   {"options", record["options"]},
                                   {"votes", votes}});
}

Response vote(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    auto poll = readable_poll(db, request.params["poll_id"], principal.user_id);
    auto option_id = option_of(db, poll, request.params["option_id"]);
    {
        Database::Transaction transaction(db);
        // For a single-choice poll the user's votes on other options are removed first, so a new
        // vote replaces the old one, while a vote on the same option stays.
        if (!poll.is_multiple)
            db.run("DELETE FROM poll_votes WHERE poll_id = ?1 AND user_id = ?2 AND option_id != ?3", poll.id,
                   principal.user_id, option_id);
        // A repeat vote that conflicts with an existing row is ignored. Under a multiple-choice
        // poll votes only accumulate; this handler has no way to remove one.
        db.run("INSERT OR IGNORE INTO poll_votes (option_id, poll_id, user_id, voted_at) VALUES (?1, ?2, ?3, ?4)", option_id,
               poll.id, principal.user_id, services.tokens.now());
        transaction.commit();
    }
    // Notifications go out only after the transaction block has closed and committed.
    push_poll_messages(services, poll.id, request_origin(request));
    return json_response(200, poll_record(db, poll.id, principal.user_id));
}

Response add_option(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    auto poll = own_poll(db, request.params["poll_id"], principal.user_id);
    FieldReader fields(request);
    // The length limit applies before trimming; the blank check runs only when the field passed
    // its own validation.
    auto name = trimmed(fields.required_text("option_name", kMaxOptionLength));
    if (fields.ok() && name.empty()) fields.add_error("option_name", "This field may not be blank.");
    fields.finish();
    // The limit is checked after the input is validated; at 20 existing options any add answers
    // 400.
    if (option_count(db, poll.id) >= static_cast<std::int64_t>(kMaxOptions))
        throw detail_error(400, "A poll has at most 20 options.");
    db.run("INSERT INTO poll_options (poll_id, name) VALUES (?1, ?2)", poll.id, name);
    auto option_id = db.last_insert_rowid();
    push_poll_messages(services, poll.id, request_origin(request));
    // The answer is built locally with zero votes instead of being read back through poll_record.
    return json_response(200, json{{"option_id", option_id}, {"option_name", name}, {"votes_count", 0}, {"percentage_votes", 0}});
}

Response delete_option(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    auto poll = own_poll(db, request.params["poll_id"], principal.user_id);
    auto option_id = option_of(db, poll, request.params["option_id"]);
    // Refuses when the poll has two or fewer options, so a poll never drops below kMinOptions
    // through this route.
    if (option_count(db, poll.id) <= static_cast<std::int64_t>(kMinOptions))
        throw detail_error(400, "A poll needs at least two options.");
    // Deletes by id alone; option_of has already confirmed that the option belongs to this poll.
    db.run("DELETE FROM poll_options WHERE id = ?1", option_id);
    push_poll_messages(services, poll.id, request_origin(request));
    return detail_response(200, "The option was deleted.");
}

Response delete_poll(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto& db = services.db;
    auto poll = own_poll(db, request.params["poll_id"], principal.user_id);
    // Only the creator reaches this point, through own_poll.
    db.run("DELETE FROM polls WHERE id = ?1", poll.id);
    // The carrying messages keep content.poll and now show a deleted poll.
    push_poll_messages(services, poll.id, request_origin(request));
    return detail_response(200, "The poll was deleted.");
}

}  // namespace

void register_polls_routes(Routes& routes) {
    ServiceRoutes route(routes);
    route("POST", "/polls/v1/poll/create/", create_poll);
    route("DELETE", "/polls/v1/poll/{poll_id}/delete/", delete_poll);
    route("GET", "/polls/v1/poll/{poll_id}/result/", poll_result);
    route("POST", "/polls/v1/poll/{poll_id}/vote/{option_id}/", vote);
    route("POST", "/polls/v1/poll/{poll_id}/option/add/", add_option);
    route("DELETE", "/polls/v1/poll/{poll_id}/option/{option_id}/delete/", delete_option);
    // Lists the caller's own polls in one chat, newest first by id. The ids are collected first so
    // the listing statement has finished stepping before poll_record is called for each one.
    route("GET", "/polls/v1/my/all/chat/{chat_id}/", [](Services& s, Request& r) {
        auto principal = require_user(s, r);
        auto chat = member_chat(s.db, r.params["chat_id"], principal.user_id);
        auto statement = s.db.prepare("SELECT id FROM polls WHERE chat_id = ?1 AND creator_id = ?2 ORDER BY id DESC");
        statement.bind_all(chat.id, principal.user_id);
        std::vector<std::int64_t> ids;
        while (statement.step()) ids.push_back(statement.int64(0));
        json list = json::array();
        for (auto id : ids) list.push_back(poll_record(s.db, id, principal.user_id));
        return json_response(200, list);
    });

    // The reaction catalogue for any signed-in user, ordered by id, with the emoji nested under
    // reaction_data.
    route("GET", "/reactions/v1/get/all/", [](Services& s, Request& r) {
        require_user(s, r);
        auto statement = s.db.prepare("SELECT id, name, emoji FROM reactions ORDER BY id");
        json list = json::array();
        while (statement.step())
            list.push_back({{"reaction_id", statement.int64(0)},
                            {"reaction_name", statement.text(1)},
                            {"reaction_data", {{"emoji", statement.text(2)}}}});
        return json_response(200, list);
    });
}

}  // namespace velmora
