// "/chats/v1/": chat lists and search, creation and settings, membership, favourites, mute,
// read marks, participants, statistics.
#include <algorithm>
#include <set>

#include "chat_store.hpp"
#include "families.hpp"
#include "users.hpp"

namespace velmora {

namespace {

bool valid_avatar(std::string_view text) {
    return text.empty() || text.starts_with("https://") || text.starts_with("http://");
}

// Compares only the stored creator id with the caller's id, and builds the message from `action`,
// e.g. "delete it" gives "Only the creator of the chat can delete it.".
void require_creator(const ChatRow& chat, const Principal& principal, std::string_view action) {
    if (chat.creator_id != principal.user_id)
        throw detail_error(403, "Only the creator of the chat can " + std::string(action) + ".");
}

// Carries what every handler needs: the authenticated principal, the request origin that records
// use to make stored paths absolute, and one `now`, so that every row a handler writes carries the
// same timestamp.
struct ChatContext {
    Services& services;
    Principal principal;
    std::string origin;
    std::int64_t now;
};

ChatContext context(Services& services, const Request& request) {
    // Braced initialisation runs left to right, so the user is required before the origin and the
    // clock are read.
    return {services, require_user(services, request), request_origin(request), services.tokens.now()};
}

// Tells the user's counters connections after a change of their own flags or membership.
void after_own_change(ChatContext& ctx, std::int64_t chat_id) {
    // Only the acting user is told, because a change to their own flags or membership alters their
    // own counters and no one else's.
    push_chat_counters(ctx.services, chat_id, {ctx.principal.user_id}, ctx.origin);
}

Response list_chats(Services& services, const Request& request, ChatList list) {
    auto ctx = context(services, request);
    // The personal list makes sure the user's Saved Messages chat exists first, so it already
    // shows up on the first listing.
    if (list == ChatList::personal) ensure_saved_messages(services.db, ctx.principal.user_id, ctx.now);
    return json_response(200, chat_records(services.db, ctx.principal.user_id, list, ctx.origin));
}

// POST chat/create/: {chat_name?, chat_description?, chat_avatar?, participants?, is_public?}
Response create_chat(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    FieldReader fields(request);
    // Missing fields become empty strings; the limits are 50, 300 and 2048 characters.
    auto name = fields.optional_text("chat_name", 50).value_or("");
    auto description = fields.optional_text("chat_description", 300).value_or("");
    auto avatar = fields.optional_text("chat_avatar", 2048).value_or("");
    auto is_public = fields.optional_bool("is_public").value_or(false);
    // Errors are gathered on the reader rather than raised at once, so a single answer can report
    // several fields.
    if (!valid_avatar(avatar)) fields.add_error("chat_avatar", "Enter a valid URL.");

    std::set<std::int64_t> participants;
    std::vector<std::string> unknown;
    if (fields.has("participants")) {
        const auto& list = fields.raw()["participants"];
        // The whole list is rejected when it is not an array or holds more than 1000 entries.
        if (!list.is_array() || list.size() > 1000) {
            fields.add_error("participants", "Expected a list of at most 1000 usernames.");
        } else {
            for (const auto& entry : list) {
                // The first non-string entry ends the loop; entries before it have already been
                // resolved.
                if (!entry.is_string()) {
                    fields.add_error("participants", "Each participant is a username.");
                    break;
                }
                auto user_id = find_user_by_username(db, entry.get<std::string>());
                if (!user_id) {
                    unknown.push_back(entry.get<std::string>());
                } else if (*user_id != ctx.principal.user_id) {
                    participants.insert(*user_id);
                }
            }
        }
    }
    // Each unknown name gets its own error, e.g. ["ann", "zz"] with no user "zz" yields one error
    // naming "zz".
    for (const auto& username : unknown) fields.add_error("participants", "Unknown user \"" + username + "\".");
    // find_first_not_of gives npos for both "" and "   ", so a name made only of blanks counts as
    // missing.
    if (is_public && name.find_first_not_of(' ') == std::string::npos)
        fields.add_error("chat_name", "A public chat needs a name.");
    // This check is skipped when errors already exist, so it does not pile on top of them; a
    // private chat that names only its creator fails here, because the creator was filtered out.
    if (!is_public && fields.ok() && participants.empty())
        fields.add_error("participants", "Add at least one participant besides yourself.");
    fields.finish();

    // The chat row and all of its memberships are written in one transaction, so a failure leaves
    // no partly built chat.
    Database::Transaction transaction(db);
    db.run("INSERT INTO chats (name, description, avatar, creator_id, is_public, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           name, description, avatar, ctx.principal.user_id, is_public, ctx.now);
    auto chat_id = db.last_insert_rowid();
    add_member(db, chat_id, ctx.principal.user_id, ctx.now);
    for (auto user_id : participants) add_member(db, chat_id, user_id, ctx.now);
    transaction.commit();
    // The answer is read after the commit, so it shows the stored chat together with its members.
    return json_response(200, chat_record(db, ctx.principal.user_id, chat_id, ctx.origin));
}

// PATCH chat/{chat_id}/update/: any of chat_name, chat_description, chat_avatar
Response update_chat(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    require_creator(chat, ctx.principal, "change it");
    FieldReader fields(request);
    // Each field is optional: an absent field stays unchanged, and a present empty string clears
    // description or avatar.
    auto name = fields.optional_text("chat_name", 50);
    auto description = fields.optional_text("chat_description", 300);
    auto avatar = fields.optional_text("chat_avatar", 2048);
    if (avatar && !valid_avatar(*avatar)) fields.add_error("chat_avatar", "Enter a valid URL.");
    // Whether a blank name is allowed depends on the chat's current is_public, which this route
    // cannot change.
    if (name && chat.is_public && name->find_first_not_of(' ') == std::string::npos)
        fields.add_error("chat_name", "A public chat needs a name.");
    fields.finish();

    // This stays empty when the body names none of the three fields; nothing is then written and
    // no service line is posted.
    std::optional<std::int64_t> notice;
    {
        Database::Transaction transaction(db);
        if (name) db.run("UPDATE chats SET name = ?2 WHERE id = ?1", chat.id, *name);
        if (description) db.run("UPDATE chats SET description = ?2 WHERE id = ?1", chat.id, *description);
        if (avatar) db.run("UPDATE chats SET avatar = ?2 WHERE id = ?1", chat.id, *avatar);
        // A single "updated chat" line is posted however many fields changed.
        if (name || description || avatar) {
            notice = insert_service_message(db, chat.id, ctx.principal.user_id, "updated chat", ctx.now);
            release_counter_overrides(db, chat_member_ids(db, chat.id));
        }
        transaction.commit();
    }
    // Notices go out only after the transaction's scope has closed, so members receive the
    // committed state.
    if (notice) {
        push_message(services, *notice, ctx.origin);
        // The member list is read again after the commit rather than reused from inside the
        // transaction.
        push_chat_counters(services, chat.id, chat_member_ids(db, chat.id), ctx.origin);
    }
    return json_response(200, chat_record(db, ctx.principal.user_id, chat.id, ctx.origin));
}

Response delete_chat(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    require_creator(chat, ctx.principal, "delete it");
    // The member list and the deleted-chat frame are built before the DELETE, because both are
    // read from the chat that the delete removes.
    auto members = chat_member_ids(db, chat.id);
    auto frame = deleted_chat_frame(db, chat, ctx.now);
    {
        Database::Transaction transaction(db);
        release_counter_overrides(db, members);
        db.run("DELETE FROM chats WHERE id = ?1", chat.id);
        transaction.commit();
    }
    push_deleted_chat(services, frame, members);
    // Counters are pushed under the removed chat's id to the members it had, so their totals drop
    // that chat.
    push_chat_counters(services, chat.id, members, ctx.origin);
    return detail_response(200, "The chat was deleted.");
}

Response join_chat(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    // Membership is checked before publicness, so an existing member receives 200 instead of an
    // error.
    if (is_member(db, chat.id, ctx.principal.user_id)) return detail_response(200, "You are already a member of this chat.");
    if (!chat.is_public) throw detail_error(403, "This chat is private.");
    std::int64_t notice = 0;
    {
        Database::Transaction transaction(db);
        // The joiner becomes a member before the service line is inserted and before the member
        // ids are read again, so the joiner is counted in both.
        add_member(db, chat.id, ctx.principal.user_id, ctx.now);
        notice = insert_service_message(db, chat.id, ctx.principal.user_id, "joined chat", ctx.now);
        release_counter_overrides(db, chat_member_ids(db, chat.id));
        transaction.commit();
    }
    push_message(services, notice, ctx.origin);
    push_chat_counters(services, chat.id, chat_member_ids(db, chat.id), ctx.origin);
    return detail_response(200, "You joined the chat.");
}

Response leave_chat(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    // The non-member check runs first, so a user who is not in the chat gets "not a member" even
    // for a Saved Messages chat.
    if (!is_member(db, chat.id, ctx.principal.user_id)) throw detail_error(400, "You are not a member of this chat.");
    if (chat.is_saved) throw detail_error(400, "Saved Messages cannot be left.");
    {
        Database::Transaction transaction(db);
        // No service line is posted on leaving, and only the leaver's counters are refreshed.
        remove_member(db, chat.id, ctx.principal.user_id);
        release_counter_overrides(db, {ctx.principal.user_id});
        transaction.commit();
    }
    after_own_change(ctx, chat.id);
    return detail_response(200, "You left the chat.");
}

// Favourite and mute flags belong to the user and the chat, members or not.
Response set_flag(Services& services, Request& request, const char* column, bool value, std::string_view done) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    {
        Database::Transaction transaction(db);
        // The insert makes sure a prefs row exists and does nothing when one is already there, and
        // the update then sets the flag; repeating a call gives the same result.
        db.run("INSERT INTO chat_prefs (chat_id, user_id) VALUES (?1, ?2) ON CONFLICT (chat_id, user_id) DO NOTHING",
               chat.id, ctx.principal.user_id);
        // The column name is placed straight into the SQL text; the callers in this file pass only
        // "is_favorite" or "is_muted".
        db.run(std::string("UPDATE chat_prefs SET ") + column + " = ?3 WHERE chat_id = ?1 AND user_id = ?2", chat.id,
               ctx.principal.user_id, value);
        release_counter_overrides(db, {ctx.principal.user_id});
        transaction.commit();
    }
    after_own_change(ctx, chat.id);
    return detail_response(200, done);
}

json participants_of(Database& db, const ChatRow& chat) {
    // `m.user_id = ?2 DESC` sorts the creator's row first (1 before 0), then members by join time,
    // with ties broken by user id; if the creator has left, no row is placed first.
    auto statement = db.prepare(
        "SELECT u.id, u.username, u.avatar FROM chat_members m JOIN users u ON u.id = m.user_id WHERE m.chat_id = ?1 "
        "ORDER BY m.user_id = ?2 DESC, m.joined_at, m.user_id");
    statement.bind_all(chat.id, chat.creator_id);
    json list = json::array();
    while (statement.step()) {
        // The fullname comes from user_reference and defaults to "" when it is missing; the avatar
        // is taken from the users row, where a null stays null.
        auto reference = user_reference(db, statement.int64(0));
        list.push_back({{"user", statement.text(1)},
                        {"user_data",
                         {{"avatar", statement.is_null(2) ? json(nullptr) : json(statement.text(2))},
                          {"fullname", reference.value("fullname", "")}}},
                        {"is_creator", statement.int64(0) == chat.creator_id}});
    }
    return list;
}

Response remove_participant(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    require_creator(chat, ctx.principal, "remove participants");
    auto target = find_user_by_username(db, request.params["username"]);
    // An unknown username and a user who is not a member both produce the same 404.
    if (!target || !is_member(db, chat.id, *target)) throw detail_error(404, "This user is not a participant of the chat.");
    if (*target == ctx.principal.user_id) throw detail_error(400, "The creator cannot remove themself; leave the chat instead.");
    std::int64_t notice = 0;
    {
        Database::Transaction transaction(db);
        // The service line is inserted while the target is still a member, and removal follows.
        notice = insert_service_message(db, chat.id, ctx.principal.user_id, "removed from chat", ctx.now, *target);
        remove_member(db, chat.id, *target);
        // The affected users are the remaining members plus the removed user, whose counters also
        // change.
        auto affected = chat_member_ids(db, chat.id);
        affected.push_back(*target);
        release_counter_overrides(db, affected);
        transaction.commit();
    }
    // The removed user is passed as `also`, so they still receive the removal notice even though
    // they are no longer a member.
    push_message(services, notice, ctx.origin, {*target});
    auto affected = chat_member_ids(db, chat.id);
    affected.push_back(*target);
    push_chat_counters(services, chat.id, affected, ctx.origin);
    return detail_response(200, "The participant was removed.");
}

// Moves the member's mark to the chat's latest message; the id of that message when it moved.
std::optional<std::int64_t> mark_read(Database& db, std::int64_t chat_id, std::int64_t user_id) {
    // The inner join on the membership row means a non-member gets no row and returns nullopt;
    // COALESCE turns a chat with no messages into 0.
    auto latest = db.prepare(
        "SELECT COALESCE(c.last_message_id, 0), m.last_read_id FROM chats c JOIN chat_members m ON m.chat_id = c.id "
        "AND m.user_id = ?2 WHERE c.id = ?1");
    latest.bind_all(chat_id, user_id);
    if (!latest.step()) return std::nullopt;
    auto last_message = latest.int64(0);
    auto mark = latest.int64(1);
    // MAX keeps the mark from ever moving backwards, and unread is reset to 0 even when the mark
    // stays where it is.
    db.run("UPDATE chat_members SET last_read_id = MAX(last_read_id, ?3), unread = 0 WHERE chat_id = ?1 AND user_id = ?2",
           chat_id, user_id, last_message);
    // Only a forward move returns an id: with mark 40 and latest 42 it returns 42, while with mark
    // 42 and latest 42 it returns nullopt.
    if (last_message <= mark) return std::nullopt;
    return last_message;
}

// Read receipts: the message at the new mark goes out again with its readers.
void push_receipt(Services& services, std::int64_t message_id, const std::string& origin) {
    bool is_service = false;
    {
        auto statement = services.db.prepare("SELECT is_service FROM messages WHERE id = ?1");
        statement.bind_all(message_id);
        is_service = statement.step() && statement.int64(0) != 0;
    }
    // Service lines are not sent again as receipts; only ordinary messages are.
    if (!is_service) push_message(services, message_id, origin);
}

Response mark_chat_read(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    // member_chat limits read marks to members: it returns 404 when the chat is not visible and
    // 403 when the user has not joined.
    auto chat = member_chat(db, request.params["chat_id"], ctx.principal.user_id);
    std::optional<std::int64_t> moved;
    {
        Database::Transaction transaction(db);
        moved = mark_read(db, chat.id, ctx.principal.user_id);
        release_counter_overrides(db, {ctx.principal.user_id});
        transaction.commit();
    }
    if (moved) push_receipt(services, *moved, ctx.origin);
    after_own_change(ctx, chat.id);
    return detail_response(200, "The chat was marked as read.");
}

Response mark_all_read(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    std::vector<std::int64_t> chats;
    {
        // Chat ids are collected, and the statement is closed, before the transaction opens.
        auto statement = db.prepare("SELECT chat_id FROM chat_members WHERE user_id = ?1");
        statement.bind_all(ctx.principal.user_id);
        while (statement.step()) chats.push_back(statement.int64(0));
    }
    std::vector<std::int64_t> moved;
    {
        Database::Transaction transaction(db);
        // Every mark is moved inside one transaction, and only the chats whose mark moved forward
        // produce a receipt.
        for (auto chat_id : chats) {
            if (auto message_id = mark_read(db, chat_id, ctx.principal.user_id)) moved.push_back(*message_id);
        }
        release_counter_overrides(db, {ctx.principal.user_id});
        transaction.commit();
    }
    for (auto message_id : moved) push_receipt(services, message_id, ctx.origin);
    // The whole chat part of the counters record is published once on "counters", instead of one
    // push per chat.
    auto record = chat_counters(db, ctx.principal.user_id, ctx.origin);
    services.hub.publish("counters", ctx.principal.user_id, json_text(record));
    // "chats" counts the chats whose mark moved, not every membership: a member of 5 chats, 2 of
    // which had newer messages, gets 2.
    return json_response(200, json{{"detail", "Every chat was marked as read."}, {"chats", moved.size()}});
}

Response chat_statistics(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    // Each query binds the chat id as ?1; a COUNT(*) always yields one row, so stepping once
    // before reading is enough.
    auto count = [&db, &chat](const char* sql) {
        auto statement = db.prepare(sql);
        statement.bind_all(chat.id);
        statement.step();
        return statement.int64(0);
    };
    return json_response(
        200, json{{"chat_id", std::to_string(chat.id)},
                  {"chat_avatar", chat.avatar},
                  {"chat_messages",
                   count("SELECT COUNT(*) FROM messages WHERE chat_id = ?1 AND is_deleted = 0 AND is_service = 0")},
                  {"chat_polls", count("SELECT COUNT(*) FROM polls WHERE chat_id = ?1")},
                  {"participants", count("SELECT COUNT(*) FROM chat_members WHERE chat_id = ?1")},
                  {"is_public", chat.is_public},
                  {"creation_datetime", chat.created_at}});
}

Response chat_info(Services& services, Request& request) {
    auto ctx = context(services, request);
    auto& db = services.db;
    auto chat = visible_chat(db, request.params["chat_id"], ctx.principal.user_id);
    // The answer opens with the summary of the full chat record and then adds creation time and
    // the participant list.
    auto record = chat_record(db, ctx.principal.user_id, chat.id, ctx.origin);
    auto members = participants_of(db, chat);
    auto info = chat_summary(record);
    info["creation_datetime"] = record["creation_datetime"];
    // The count is taken before `members` is moved into the answer on the next line; swapping the
    // two lines would read a moved-from list.
    info["members_count"] = members.size();
    info["members"] = std::move(members);
    return json_response(200, info);
}

}  // namespace

void register_chats_routes(Routes& routes) {
    ServiceRoutes route(routes);

    // Each list route passes its ChatList kind to list_chats.
    route("GET", "/chats/v1/private/", [](Services& s, Request& r) { return list_chats(s, r, ChatList::personal); });
    route("GET", "/chats/v1/public/", [](Services& s, Request& r) { return list_chats(s, r, ChatList::public_chats); });
    route("GET", "/chats/v1/events/", [](Services& s, Request& r) { return list_chats(s, r, ChatList::events); });
    route("GET", "/chats/v1/favorites/", [](Services& s, Request& r) { return list_chats(s, r, ChatList::favorites); });
    // Lists the chats the caller shares with the named user, and answers 404 when no user has that
    // username.
    route("GET", "/chats/v1/private/{username}/", [](Services& s, Request& r) {
        auto ctx = context(s, r);
        auto other = find_user_by_username(s.db, r.params["username"]);
        if (!other) throw detail_error(404, "User not found.");
        return json_response(200, chat_records(s.db, ctx.principal.user_id, ChatList::shared_with, ctx.origin, *other));
    });
    route("GET", "/chats/v1/search/", [](Services& s, Request& r) {
        auto ctx = context(s, r);
        auto term = r.query["search_term"];
        // A term longer than 100 characters gives a 400 on search_term; an empty term returns an
        // empty list without running the search.
        if (term.size() > 100) throw field_error(400, "search_term", "Ensure this field has no more than 100 characters.");
        if (term.empty()) return json_response(200, json{{"data", json::array()}});
        // Search results are wrapped in {"data": [...]}, while the other list routes return a bare
        // array.
        return json_response(200, json{{"data", chat_records(s.db, ctx.principal.user_id, ChatList::search, ctx.origin, 0, term)}});
    });
    route("POST", "/chats/v1/chat/create/", create_chat);
    route("PATCH", "/chats/v1/chat/{chat_id}/update/", update_chat);
    route("GET", "/chats/v1/chat/{chat_id}/", [](Services& s, Request& r) {
        auto ctx = context(s, r);
        // visible_chat supplies the 404 for chats the caller cannot see before the record is
        // built.
        auto chat = visible_chat(s.db, r.params["chat_id"], ctx.principal.user_id);
        return json_response(200, chat_record(s.db, ctx.principal.user_id, chat.id, ctx.origin));
    });
    route("GET", "/chats/v1/chat/{chat_id}/info/", chat_info);
    route("DELETE", "/chats/v1/chat/{chat_id}/delete/", delete_chat);
    route("POST", "/chats/v1/chat/{chat_id}/join/", join_chat);
    route("DELETE", "/chats/v1/chat/{chat_id}/leave/", leave_chat);
    // Favourite and mute both go through set_flag, each with the column, the new value and the
    // answer text.
    route("GET", "/chats/v1/chat/{chat_id}/add-to-favorites/",
          [](Services& s, Request& r) { return set_flag(s, r, "is_favorite", true, "The chat was added to favorites."); });
    route("DELETE", "/chats/v1/chat/{chat_id}/remove-from-favorites/", [](Services& s, Request& r) {
        return set_flag(s, r, "is_favorite", false, "The chat was removed from favorites.");
    });
    route("GET", "/chats/v1/chat/{chat_id}/mute/",
          [](Services& s, Request& r) { return set_flag(s, r, "is_muted", true, "The chat was muted."); });
    route("DELETE", "/chats/v1/chat/{chat_id}/unmute/",
          [](Services& s, Request& r) { return set_flag(s, r, "is_muted", false, "The chat was unmuted."); });
    route("GET", "/chats/v1/chat/{chat_id}/participants/", [](Services& s, Request& r) {
        auto ctx = context(s, r);
        auto chat = visible_chat(s.db, r.params["chat_id"], ctx.principal.user_id);
        return json_response(200, participants_of(s.db, chat));
    });
    route("DELETE", "/chats/v1/chat/{chat_id}/participant/{username}/delete/", remove_participant);
    route("GET", "/chats/v1/chat/{chat_id}/mark-as-read/", mark_chat_read);
    route("GET", "/chats/v1/mark-as-read/", mark_all_read);
    route("GET", "/chats/v1/chat/{chat_id}/statistics/", chat_statistics);
}

}  // namespace velmora
