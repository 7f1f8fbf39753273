// "/messages/v1/": a chat's messages: history, sending, editing with its history, deleting,
// read marks, reactions, search and the caller's tags on messages.
#include "chat_store.hpp"
#include "families.hpp"
#include "users.hpp"

namespace velmora {

namespace {

struct MessageContext {
    Services& services;
    Principal principal;
    std::string origin;
    std::int64_t now;
    ChatRow chat;
};

MessageContext in_chat(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto chat = member_chat(services.db, request.params["chat_id"], principal.user_id);
    return {services, principal, request_origin(request), services.tokens.now(), chat};
}

struct StoredMessage {
    std::int64_t id = 0;
    std::int64_t author_id = 0;
    std::string content;
    bool is_service = false;
    bool is_deleted = false;
    std::optional<std::int64_t> poll_id;
};

// Looks the message up by id and chat id together, so an id that belongs to another chat gets the
// same 404 as one that does not exist. Integer flags become bools by comparing with zero, and
// poll_id stays empty when the column is NULL.
StoredMessage stored_message(Database& db, std::int64_t chat_id, const std::string& message_id) {
    auto id = path_id(message_id, "Message not found.");
    auto statement = db.prepare(
        "SELECT id, author_id, content, is_service, is_deleted, poll_id FROM messages WHERE id = ?1 AND chat_id = ?2");
    statement.bind_all(id, chat_id);
    if (!statement.step()) throw detail_error(404, "Message not found.");
    return {statement.int64(0), statement.int64(1), statement.text(2), statement.int64(3) != 0, statement.int64(4) != 0,
            statement.optional_int64(5)};
}

// Authorship check shared by editing, deleting and adding history. The action word is spliced into
// the 403 text, so "edit" gives "You can only edit your own messages."
StoredMessage own_message(MessageContext& ctx, const std::string& message_id, std::string_view action) {
    auto message = stored_message(ctx.services.db, ctx.chat.id, message_id);
    if (message.author_id != ctx.principal.user_id)
        throw detail_error(403, "You can only " + std::string(action) + " your own messages.");
    return message;
}

// When the field is absent, the error is recorded and fields.finish() runs before the raw body is
// touched. Otherwise the field's raw JSON goes through clean_content, and that result is what the
// handlers validate and store.
json read_content(const Request& request, const char* field) {
    FieldReader fields(request);
    if (!fields.has(field)) {
        fields.add_error(field, "This field is required.");
        fields.finish();
    }
    return clean_content(fields.raw()[field]);
}

// Strips every leading '@', not only the first: "@@ann" becomes "ann", and a string of only '@'
// becomes empty.
std::string without_at(std::string text) {
    while (!text.empty() && text.front() == '@') text.erase(text.begin());
    return text;
}

// A quote names a message of the same chat and, when it names an author, the right one.
void check_quote(Database& db, std::int64_t chat_id, const json& content) {
    // Content without "message_id" is not a quote and passes unchecked. The join finds the quoted
    // message's author in the same query that confirms the message belongs to this chat.
    if (!content.contains("message_id")) return;
    auto statement = db.prepare(
        "SELECT u.username FROM messages m JOIN users u ON u.id = m.author_id WHERE m.id = ?1 AND m.chat_id = ?2");
    statement.bind_all(content["message_id"].get<std::int64_t>(), chat_id);
    if (!statement.step()) throw field_error(400, "content", "The quoted message is not in this chat.");
    auto author = statement.text(0);
    // The author check runs only when the quote carries user.username. After leading '@' are
    // dropped the match must be exact, so "@ann" matches "ann" but "Ann" does not.
    if (content.contains("user") && content["user"].contains("username") &&
        without_at(content["user"]["username"].get<std::string>()) != author)
        throw field_error(400, "content", "The quote names another author than the quoted message has.");
}

// A poll travels in the chat it was made for, sent by the one who made it.
void attach_poll(Database& db, std::int64_t chat_id, std::int64_t author_id, const json& content) {
    if (!content.contains("poll")) return;
    auto statement = db.prepare("SELECT creator_id, chat_id FROM polls WHERE id = ?1");
    statement.bind_all(content["poll"].get<std::int64_t>());
    if (!statement.step()) throw field_error(400, "content", "Unknown poll.");
    if (statement.int64(0) != author_id) throw field_error(400, "content", "You can only send a poll you created.");
    // A NULL chat_id means the poll is not yet bound to any chat, so it passes. A poll already
    // bound to this chat also passes. A poll bound to another chat is refused.
    if (!statement.is_null(1) && statement.int64(1) != chat_id)
        throw field_error(400, "content", "That poll belongs to another chat.");
    // Binds the poll to this chat only while it is still unbound, so sending an already bound poll
    // changes nothing. create_message calls this inside its transaction, so a failed insert also
    // undoes the binding.
    db.run("UPDATE polls SET chat_id = ?2 WHERE id = ?1 AND chat_id IS NULL", content["poll"].get<std::int64_t>(), chat_id);
}

// Validates first, then binds the poll, inserts the message and releases the members' counter
// overrides in one transaction. Frames and counters are pushed only after the commit. The response
// is the record as message_record builds it for the caller.
Response create_message(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto content = read_content(request, "content");
    if (!content_has_substance(content))
        throw field_error(400, "content", "A message needs text, media, a quote, a poll or an action.");
    // Content with an "action" is a service line. Its sender is overwritten, and quotes are
    // checked only on ordinary messages.
    if (content.contains("action")) {
        if (content["action"] == "deleted chat") throw field_error(400, "content", "Only the server announces a deleted chat.");
        // A service line always names its real sender.
        content["user"] = user_reference(db, ctx.principal.user_id);
        // A timestamp the client supplied is kept. Otherwise ctx.now is used as a decimal string,
        // so a now of 42 is stored as "42".
        if (!content.contains("timestamp")) content["timestamp"] = std::to_string(ctx.now);
    } else {
        check_quote(db, ctx.chat.id, content);
    }
    // Any "ogp" array sent by the client is replaced with an empty one. update_message does the
    // same.
    content["ogp"] = json::array();
    std::int64_t message_id = 0;
    {
        Database::Transaction transaction(db);
        attach_poll(db, ctx.chat.id, ctx.principal.user_id, content);
        message_id = insert_message(db, ctx.chat.id, ctx.principal.user_id, content, ctx.now);
        // The member list is read inside the transaction, so every member of the chat at insert
        // time has their overrides released.
        release_counter_overrides(db, chat_member_ids(db, ctx.chat.id));
        transaction.commit();
    }
    // The frames go out first: they are what other members wait for.
    push_message(services, message_id, ctx.origin);
    push_chat_counters(services, ctx.chat.id, chat_member_ids(db, ctx.chat.id), ctx.origin);
    return json_response(200, message_record(db, ctx.chat.id, message_id, ctx.principal.user_id, ctx.origin));
}

// SQL evaluates the equality to 1 or 0. No chat row, or a zero result, gives false.
bool is_latest(Database& db, std::int64_t chat_id, std::int64_t message_id) {
    auto statement = db.prepare("SELECT last_message_id = ?2 FROM chats WHERE id = ?1");
    statement.bind_all(chat_id, message_id);
    return statement.step() && statement.int64(0) != 0;
}

// Only the author may edit, and only a live, non-service message. The edited content cannot turn
// into a service line or change its poll.
Response update_message(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto message = own_message(ctx, request.params["message_id"], "edit");
    if (message.is_deleted) throw detail_error(400, "A deleted message cannot be edited.");
    if (message.is_service) throw detail_error(400, "A service message cannot be edited.");
    auto content = read_content(request, "content");
    if (content.contains("action")) throw field_error(400, "content", "A message cannot become a service message.");
    if (!content_has_substance(content))
        throw field_error(400, "content", "A message needs text, media, a quote, a poll or an action.");
    std::optional<std::int64_t> new_poll;
    if (content.contains("poll")) new_poll = content["poll"].get<std::int64_t>();
    // Polls cannot be added, removed or swapped by an edit. For example, a message with poll 7
    // edited without "poll" compares empty against 7 and is refused.
    if (new_poll != message.poll_id) throw field_error(400, "content", "The poll of a message cannot be changed.");
    check_quote(db, ctx.chat.id, content);
    content["ogp"] = json::array();

    // The stored text is turned back into JSON with the request origin, so is_edit compares two
    // JSON values of the same kind.
    auto before = stored_content(message.content, ctx.origin);
    bool edited = is_edit(before, content, ctx.origin);
    {
        Database::Transaction transaction(db);
        // A history row holding the old stored text is written only when is_edit reports a change.
        // A save judged unchanged still rewrites the content but adds no history.
        if (edited) {
            db.run("INSERT INTO message_history (message_id, changed_at, previous_content) VALUES (?1, ?2, ?3)", message.id,
                   ctx.now, message.content);
        }
        // MAX keeps is_edited at 1 once it has been set, even when this save is not an edit.
        // search_text is the "text" field, or empty when there is none.
        db.run("UPDATE messages SET content = ?2, search_text = ?3, is_edited = MAX(is_edited, ?4) WHERE id = ?1",
               message.id, json_text(content), content.value("text", std::string()), edited);
        transaction.commit();
    }
    push_message(services, message.id, ctx.origin);
    // Counters are re-pushed only when the edited message is the chat's last message. An edit
    // further back pushes only the message frame.
    if (is_latest(db, ctx.chat.id, message.id))
        push_chat_counters(services, ctx.chat.id, chat_member_ids(db, ctx.chat.id), ctx.origin);
    return json_response(200, message_record(db, ctx.chat.id, message.id, ctx.principal.user_id, ctx.origin));
}

Response delete_message(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto message = own_message(ctx, request.params["message_id"], "delete");
    // A second delete of the same message reports success without writing or pushing anything.
    if (message.is_deleted) return detail_response(200, "The message was deleted.");
    {
        Database::Transaction transaction(db);
        // Soft delete: the row and its id remain, but the content becomes '{}', it drops out of
        // search, and its poll link is cleared. The poll row itself is not deleted.
        db.run("UPDATE messages SET is_deleted = 1, content = '{}', search_text = '', poll_id = NULL WHERE id = ?1",
               message.id);
        // The row is never deleted, so the ON DELETE CASCADE rules never fire. History, reactions
        // and tags are therefore removed here by hand.
        db.run("DELETE FROM message_history WHERE message_id = ?1", message.id);
        db.run("DELETE FROM message_reactions WHERE message_id = ?1", message.id);
        db.run("DELETE FROM message_tags WHERE message_id = ?1", message.id);
        // Called with no user here, whereas mark_last_read recounts only for the caller.
        recount_unread(db, ctx.chat.id);
        release_counter_overrides(db, chat_member_ids(db, ctx.chat.id));
        transaction.commit();
    }
    push_message(services, message.id, ctx.origin);
    push_chat_counters(services, ctx.chat.id, chat_member_ids(db, ctx.chat.id), ctx.origin);
    return detail_response(200, "The message was deleted.");
}

// Any chat member may read the history, not only the author. Rows come back in insertion order. A
// deleted message returns an empty list, because deleting clears its history.
Response message_history(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto message = stored_message(services.db, ctx.chat.id, request.params["message_id"]);
    auto statement = services.db.prepare(
        "SELECT changed_at, previous_content FROM message_history WHERE message_id = ?1 ORDER BY id");
    statement.bind_all(message.id);
    json list = json::array();
    while (statement.step())
        list.push_back({{"change_datetime", statement.int64(0)}, {"previous_content", stored_content(statement.text(1), ctx.origin)}});
    return json_response(200, list);
}

// Lets the author's client add the previous content itself. The entry is skipped when it matches
// the newest recorded one.
Response add_history(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto message = own_message(ctx, request.params["message_id"], "edit");
    if (message.is_deleted) throw detail_error(400, "A deleted message has no history.");
    auto previous = read_content(request, "previous_content");
    auto newest = db.prepare("SELECT previous_content FROM message_history WHERE message_id = ?1 ORDER BY id DESC LIMIT 1");
    newest.bind_all(message.id);
    // The update has already recorded this content: the client's own report is not added twice.
    if (newest.step()) {
        auto recorded = stored_content(newest.text(0), ctx.origin);
        if (!is_edit(recorded, previous, ctx.origin)) return detail_response(200, "The history already holds this content.");
    }
    Database::Transaction transaction(db);
    db.run("INSERT INTO message_history (message_id, changed_at, previous_content) VALUES (?1, ?2, ?3)", message.id,
           ctx.now, json_text(previous));
    db.run("UPDATE messages SET is_edited = 1 WHERE id = ?1", message.id);
    transaction.commit();
    return detail_response(200, "The history entry was added.");
}

Response mark_last_read(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    FieldReader fields(request);
    auto wanted = fields.optional_int("last_message_read", 0, std::numeric_limits<std::int64_t>::max());
    // The "required" error is added only when nothing else failed, so a malformed value reports
    // its own error instead.
    if (!wanted && fields.ok()) fields.add_error("last_message_read", "This field is required.");
    fields.finish();

    std::int64_t mark = 0;
    std::int64_t unread = 0;
    std::optional<std::int64_t> receipt;
    {
        Database::Transaction transaction(db);
        auto current = db.prepare(
            "SELECT m.last_read_id, COALESCE(c.last_message_id, 0) FROM chat_members m JOIN chats c ON c.id = m.chat_id "
            "WHERE m.chat_id = ?1 AND m.user_id = ?2");
        current.bind_all(ctx.chat.id, ctx.principal.user_id);
        current.step();
        auto before = current.int64(0);
        // Never backwards, never past the latest message.
        mark = std::max(before, std::min(*wanted, current.int64(1)));
        if (mark > before) {
            db.run("UPDATE chat_members SET last_read_id = ?3 WHERE chat_id = ?1 AND user_id = ?2", ctx.chat.id,
                   ctx.principal.user_id, mark);
            recount_unread(db, ctx.chat.id, ctx.principal.user_id);
            release_counter_overrides(db, {ctx.principal.user_id});
            auto at_mark = db.prepare(
                "SELECT id FROM messages WHERE chat_id = ?1 AND id <= ?2 AND is_service = 0 ORDER BY id DESC LIMIT 1");
            at_mark.bind_all(ctx.chat.id, mark);
            // The receipt is the newest non-service message at or below the mark, and only when it
            // is newer than the old mark. For example, moving from 10 to 15 when 11 to 15 are all
            // service lines gives no receipt.
            if (at_mark.step() && at_mark.int64(0) > before) receipt = at_mark.int64(0);
        }
        // Unread is read back inside the same transaction after any recount, so the response
        // matches the stored state even when the mark did not move.
        auto count = db.prepare("SELECT unread FROM chat_members WHERE chat_id = ?1 AND user_id = ?2");
        count.bind_all(ctx.chat.id, ctx.principal.user_id);
        count.step();
        unread = count.int64(0);
        transaction.commit();
    }
    // Frames go out only for a new receipt, and the counters go only to the caller.
    if (receipt) {
        push_message(services, *receipt, ctx.origin);
        push_chat_counters(services, ctx.chat.id, {ctx.principal.user_id}, ctx.origin);
    }
    return json_response(200, json{{"last_message_read", mark}, {"unread", unread}});
}

Response add_reaction(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto message = stored_message(db, ctx.chat.id, request.params["message_id"]);
    if (message.is_deleted) throw detail_error(400, "A deleted message takes no reactions.");
    FieldReader fields(request);
    auto reaction_text = fields.optional_id_text("reaction", 18);
    if (!reaction_text && fields.ok()) fields.add_error("reaction", "This field is required.");
    fields.finish();
    std::int64_t reaction_id = 0;
    // path_id's HttpError is replaced by a field error, so a non-numeric reaction reads the same
    // as an unknown id.
    try {
        reaction_id = path_id(*reaction_text);
    } catch (const HttpError&) {
        throw field_error(400, "reaction", "Unknown reaction.");
    }
    auto known = db.prepare("SELECT 1 FROM reactions WHERE id = ?1");
    known.bind_all(reaction_id);
    if (!known.step()) throw field_error(400, "reaction", "Unknown reaction.");
    // Each user has at most one reaction per message. Sending a different one replaces it. Sending
    // the same one again leaves given_at untouched, because of the WHERE clause, but the frame is
    // still pushed.
    db.run("INSERT INTO message_reactions (message_id, user_id, reaction_id, given_at) VALUES (?1, ?2, ?3, ?4) "
           "ON CONFLICT (message_id, user_id) DO UPDATE SET reaction_id = ?3, given_at = ?4 WHERE reaction_id != ?3",
           message.id, ctx.principal.user_id, reaction_id, ctx.now);
    push_message(services, message.id, ctx.origin);
    return json_response(200, json{{"reactions", reaction_summaries(db, message.id, ctx.principal.user_id)}});
}

// Works on deleted messages too, whose reactions are already gone. changes() gates the push, so
// removing nothing sends no frame.
Response remove_reaction(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto& db = services.db;
    auto message = stored_message(db, ctx.chat.id, request.params["message_id"]);
    db.run("DELETE FROM message_reactions WHERE message_id = ?1 AND user_id = ?2", message.id, ctx.principal.user_id);
    if (db.changes() > 0) push_message(services, message.id, ctx.origin);
    return json_response(200, json{{"reactions", reaction_summaries(db, message.id, ctx.principal.user_id)}});
}

Response search_messages(Services& services, Request& request) {
    auto ctx = in_chat(services, request);
    auto term = request.query["search_term"];
    // An empty term returns an empty list without querying. oldest_first is on only for exactly
    // "1".
    if (term.size() > 100) throw field_error(400, "search_term", "Ensure this field has no more than 100 characters.");
    if (term.empty()) return json_response(200, json{{"data", json::array()}});
    MessageQuery query;
    query.selection = MessageSelection::search;
    query.term = term;
    query.oldest_first = request.query["oldest_first"] == "1";
    // message_list_text already returns serialized JSON, so the reply is assembled as text instead
    // of through json.
    return text_response(200, "{\"data\":" + message_list_text(services.db, ctx.chat.id, ctx.principal.user_id, query, ctx.origin) + "}");
}

// Tag paths name the message alone: its chat decides who may tag it.
struct TaggedMessage {
    Principal principal;
    std::int64_t message_id;
};

// The chat is taken from the message row. It is then passed to member_chat as text, since that
// function takes the path form of the id. Its returned row is not used.
TaggedMessage tagged_message(Services& services, Request& request) {
    auto principal = require_user(services, request);
    auto message_id = path_id(request.params["message_id"], "Message not found.");
    auto statement = services.db.prepare("SELECT chat_id FROM messages WHERE id = ?1");
    statement.bind_all(message_id);
    if (!statement.step()) throw detail_error(404, "Message not found.");
    member_chat(services.db, std::to_string(statement.int64(0)), principal.user_id);
    return {principal, message_id};
}

// Lowercases, strips every leading '#', then accepts 1 to 50 bytes of a-z, 0-9, '_', '-' or any
// byte from 0x80 up. For example, "#Work_1" becomes "work_1", while "##" is empty and gets a 400.
// The limit counts bytes, so multibyte characters use more than one of the 50.
std::string tag_name(const std::string& raw) {
    auto name = lower_ascii(raw);
    while (!name.empty() && name.front() == '#') name.erase(name.begin());
    bool valid = !name.empty() && name.size() <= 50;
    for (unsigned char c : name) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c >= 0x80;
        if (!letter) valid = false;
    }
    if (!valid) throw detail_error(400, "A tag is 1 to 50 letters, digits, \"_\" or \"-\".");
    return name;
}

}  // namespace

void register_messages_routes(Routes& routes) {
    ServiceRoutes route(routes);

    // Returns the history with the default query, plus the caller's stored unread count. Both are
    // spliced into one text body.
    route("GET", "/messages/v1/{chat_id}/all/", [](Services& s, Request& r) {
        auto ctx = in_chat(s, r);
        auto unread = s.db.prepare("SELECT unread FROM chat_members WHERE chat_id = ?1 AND user_id = ?2");
        unread.bind_all(ctx.chat.id, ctx.principal.user_id);
        unread.step();
        auto count = unread.int64(0);
        return text_response(200, "{\"data\":" + message_list_text(s.db, ctx.chat.id, ctx.principal.user_id, {}, ctx.origin) +
                                          ",\"unread\":" + std::to_string(count) + "}");
    });
    route("POST", "/messages/v1/message/{chat_id}/create/", create_message);
    // The message id is looked up within the path's chat.
    route("GET", "/messages/v1/{chat_id}/message/{message_id}/", [](Services& s, Request& r) {
        auto ctx = in_chat(s, r);
        auto id = path_id(r.params["message_id"], "Message not found.");
        return json_response(200, message_record(s.db, ctx.chat.id, id, ctx.principal.user_id, ctx.origin));
    });
    route("PATCH", "/messages/v1/{chat_id}/message/{message_id}/update/", update_message);
    route("DELETE", "/messages/v1/{chat_id}/message/{message_id}/delete/", delete_message);
    route("GET", "/messages/v1/{chat_id}/message/{message_id}/history/", message_history);
    route("POST", "/messages/v1/{chat_id}/message/{message_id}/history/add/", add_history);
    route("PATCH", "/messages/v1/{chat_id}/last-read/", mark_last_read);
    route("POST", "/messages/v1/{chat_id}/message/{message_id}/reaction/add/", add_reaction);
    route("DELETE", "/messages/v1/message/{chat_id}/reaction/{message_id}/delete/", remove_reaction);
    route("GET", "/messages/v1/chat/{chat_id}/search/", search_messages);

    // The primary key makes tags per user. INSERT OR IGNORE combined with changes() turns a
    // repeated tag into a 400 instead of a constraint error.
    route("GET", "/messages/v1/message/{message_id}/tag/{tag}/add/", [](Services& s, Request& r) {
        auto tagged = tagged_message(s, r);
        auto name = tag_name(r.params["tag"]);
        s.db.run("INSERT OR IGNORE INTO message_tags (message_id, user_id, tag_name, created_at) VALUES (?1, ?2, ?3, ?4)",
                 tagged.message_id, tagged.principal.user_id, name, s.tokens.now());
        if (s.db.changes() == 0) throw detail_error(400, "This tag has already been assigned");
        return detail_response(200, "The tag was added.");
    });
    route("DELETE", "/messages/v1/message/{message_id}/tag/{tag}/remove/", [](Services& s, Request& r) {
        auto tagged = tagged_message(s, r);
        auto name = tag_name(r.params["tag"]);
        s.db.run("DELETE FROM message_tags WHERE message_id = ?1 AND user_id = ?2 AND tag_name = ?3", tagged.message_id,
                 tagged.principal.user_id, name);
        // Removing a tag the caller never set gives 404, including a tag that only another user
        // put on the message.
        if (s.db.changes() == 0) throw detail_error(404, "This tag is not on the message.");
        return detail_response(200, "The tag was removed.");
    });
    // Lists only the caller's own tags, oldest first, with ties broken by name.
    route("GET", "/messages/v1/message/{message_id}/tags/all/", [](Services& s, Request& r) {
        auto tagged = tagged_message(s, r);
        auto statement = s.db.prepare(
            "SELECT tag_name FROM message_tags WHERE message_id = ?1 AND user_id = ?2 ORDER BY created_at, tag_name");
        statement.bind_all(tagged.message_id, tagged.principal.user_id);
        json list = json::array();
        while (statement.step()) list.push_back({{"tag_name", statement.text(0)}});
        return json_response(200, list);
    });
}

}  // namespace velmora
