#pragma once
// The chat model that the messaging families and the seed share: chats, members, messages and
// polls, their JSON records, the counters that follow them, and the notices on the channels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_util.hpp"
#include "services.hpp"

namespace velmora {

inline constexpr std::string_view kSavedMessagesName = "Saved Messages";
inline constexpr std::size_t kMaxTextLength = 10000;

struct ChatRow {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string avatar;
    std::int64_t creator_id = 0;
    bool is_public = false;
    bool is_event = false;
    bool is_saved = false;
    std::int64_t created_at = 0;
};

std::optional<ChatRow> load_chat(Database& db, std::int64_t chat_id);
bool is_member(Database& db, std::int64_t chat_id, std::int64_t user_id);
std::vector<std::int64_t> chat_member_ids(Database& db, std::int64_t chat_id);
// The chat when the user may see it (a member, or any public chat); otherwise 404.
ChatRow visible_chat(Database& db, const std::string& chat_id, std::int64_t user_id);
// The chat when the user is a member; 404 when it is not visible, 403 when the user has not joined.
ChatRow member_chat(Database& db, const std::string& chat_id, std::int64_t user_id);

// First, third and last name joined by blanks, else the username.
std::string display_name(Database& db, std::int64_t user_id);
// {username, fullname, avatar} of a user, as service messages name the acting user.
json user_reference(Database& db, std::int64_t user_id);

enum class ChatList { personal, public_chats, events, favorites, shared_with, one, search };
// Chat records in the shape of the list answers. `other` is the second user of `shared_with` or
// the chat of `one`; `term` the search term.
json chat_records(Database& db, std::int64_t viewer, ChatList list, const std::string& origin,
                  std::int64_t other = 0, const std::string& term = {});
json chat_record(Database& db, std::int64_t viewer, std::int64_t chat_id, const std::string& origin);
// The fields every chat answer opens with (id, name, avatar, description, creator, kind), taken from a chat record.
json chat_summary(const json& record);
// The user's "Saved Messages" chat, created on first need.
std::int64_t ensure_saved_messages(Database& db, std::int64_t user_id, std::int64_t now);

void add_member(Database& db, std::int64_t chat_id, std::int64_t user_id, std::int64_t now);
void remove_member(Database& db, std::int64_t chat_id, std::int64_t user_id);

// A message content reduced to its known, type-checked fields; 400 {"content": [...]} otherwise.
json clean_content(const json& raw);
// A stored content as answers show it (seeded storage paths made absolute).
json stored_content(const std::string& text, const std::string& origin);
// Whether two contents differ in more than the media entries' upload state (`status`, `url`, `poster`).
bool is_edit(const json& before, const json& after, const std::string& origin);
// True when the content holds something to show or do.
bool content_has_substance(const json& content);
// Stores a message and keeps the chat's latest message and the members' unread counts current.
std::int64_t insert_message(Database& db, std::int64_t chat_id, std::int64_t author_id, const json& content,
                            std::int64_t now);
// Posts a service line (`action`) by the user into the chat.
std::int64_t insert_service_message(Database& db, std::int64_t chat_id, std::int64_t user_id, std::string_view action,
                                    std::int64_t now, std::optional<std::int64_t> subject = std::nullopt);
// Recomputes unread counts from the read marks (all members, or one).
void recount_unread(Database& db, std::int64_t chat_id, std::optional<std::int64_t> user_id = std::nullopt);

enum class MessageSelection { whole_chat, one, search };
struct MessageQuery {
    MessageSelection selection = MessageSelection::whole_chat;
    std::int64_t message_id = 0;  // for `one`
    std::string term;             // for `search`
    bool oldest_first = true;
};
// The records as one JSON list text (histories of thousands of messages are written straight to text).
std::string message_list_text(Database& db, std::int64_t chat_id, std::int64_t viewer, const MessageQuery& query,
                              const std::string& origin);
// One message of the chat as the viewer sees it; 404 when the chat holds no such message.
std::string message_record_text(Database& db, std::int64_t chat_id, std::int64_t message_id, std::int64_t viewer,
                                const std::string& origin);
json message_record(Database& db, std::int64_t chat_id, std::int64_t message_id, std::int64_t viewer,
                    const std::string& origin);
json reaction_summaries(Database& db, std::int64_t message_id, std::int64_t viewer);
// The poll as the viewer sees it, or null when it does not exist.
json poll_record(Database& db, std::int64_t poll_id, std::int64_t viewer);

// The chat part of the counters record: `chats`, `chats_*` and `each_chat`.
json chat_counters(Database& db, std::int64_t user_id, const std::string& origin);
// Chat activity makes values set through the test control give way to the real counts.
void release_counter_overrides(Database& db, const std::vector<std::int64_t>& users);

// After a change is committed: the message frame to every member's "messages" connections
// (and to `also`, users who just stopped being members).
void push_message(Services& services, std::int64_t message_id, const std::string& origin,
                  const std::vector<std::int64_t>& also = {});
// Frames for every message that carries the poll.
void push_poll_messages(Services& services, std::int64_t poll_id, const std::string& origin);
// The frame of a chat that no longer exists, to the members it had.
void push_deleted_chat(Services& services, const json& frame, const std::vector<std::int64_t>& members);
json deleted_chat_frame(Database& db, const ChatRow& chat, std::int64_t now);
// Counters notices to these users after a change in that chat.
void push_chat_counters(Services& services, std::int64_t chat_id, const std::vector<std::int64_t>& users,
                        const std::string& origin);

}  // namespace velmora
