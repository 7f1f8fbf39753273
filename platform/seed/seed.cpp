/*
 * Fills an empty database with sample users and chats inside one transaction. seed_database checks
 * the kind and skips everything for "none" or when users already exist. It creates the three demo
 * users and, for "large", 1000 numbered ones. It then drives a ChatSeeder that inserts chats with
 * fixed ids, members, messages, reactions, polls, edits, and PNG pictures written under files_dir.
 * The code treats user ids 1 to 3 as the demo users in kUsers order and 4 onward as the numbered
 * ones. settle() runs last, deriving latest messages, read marks and unread counts from the rows.
 */
#include "seed.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "http_types.hpp"
#include "media_files.hpp"
#include "users.hpp"

namespace velmora {

namespace {

using json = nlohmann::json;

// Times are in seconds, so a day is 86,400.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// Chat ids the documentation names.
constexpr std::int64_t kCommunityChat = 1;
// Fixed ids for the large set: the 10,000-message chat, and the first of 2,000 chats taking ids
// 1001 to 3000.
constexpr std::int64_t kLongConversation = 100;
constexpr std::int64_t kFirstLargeChat = 1001;

// service and quote index kUsers with user id - 1, so the array order must match the ids of the
// users seed_users creates.
struct DemoUser {
    const char* username;
    const char* email;
    const char* phone;
    const char* first_name;
    const char* third_name;
    const char* last_name;
};

// Display names are first, third and last name: "Alice Marie Walker".
constexpr DemoUser kUsers[] = {
    {"alice", "alice@velmora.local", "+15550000001", "Alice", "Marie", "Walker"},
    {"bob", "bob@velmora.local", "+15550000002", "Bob", "Lee", "Carter"},
    {"carol", "carol@velmora.local", "+15550000003", "Carol", "Ann", "Diaz"},
};

// Writes chats, members and messages with cached statements inside the caller's transaction.
class ChatSeeder {
public:
    // now_ is used only to name stored picture files; message times come from each call's own
    // timestamp.
    ChatSeeder(Database& db, std::int64_t now, std::string files_dir) : db_(db), now_(now), files_dir_(std::move(files_dir)) {}

    // Chats get explicit ids; an empty event_id or event_type binds as NULL rather than an empty
    // string.
    void chat(std::int64_t id, std::string_view name, std::string_view description, std::int64_t creator, bool is_public,
              std::int64_t created_at, bool is_event = false, std::string_view event_id = {}, std::string_view event_type = {},
              bool is_saved = false) {
        db_.run("INSERT INTO chats (id, name, description, creator_id, is_public, is_event, is_saved, event_id, event_type, "
                "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                id, name, description, creator, is_public, is_event, is_saved,
                event_id.empty() ? std::optional<std::string>() : std::optional<std::string>(std::string(event_id)),
                event_type.empty() ? std::optional<std::string>() : std::optional<std::string>(std::string(event_type)),
                created_at);
    }

    void member(std::int64_t chat_id, std::int64_t user_id, std::int64_t joined_at) {
        db_.run("INSERT INTO chat_members (chat_id, user_id, joined_at) VALUES (?1, ?2, ?3)", chat_id, user_id, joined_at);
    }

    // The single insert path for messages, with content stored as JSON text. A content with an
    // "action" key is a service message and gets empty search text. Other messages are searched by
    // their "text", or by nothing when it is absent, as for a captionless picture. An absent poll
    // binds as NULL. Returns the new row id, which callers use as the message id.
    std::int64_t message(std::int64_t chat_id, std::int64_t author, std::int64_t at, const json& content,
                         std::optional<std::int64_t> poll = std::nullopt) {
        bool is_service = content.contains("action");
        db_.run("INSERT INTO messages (chat_id, author_id, created_at, content, search_text, is_service, poll_id) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                chat_id, author, at, content.dump(), is_service ? std::string() : content.value("text", std::string()),
                is_service, poll);
        return db_.last_insert_rowid();
    }

    std::int64_t text(std::int64_t chat_id, std::int64_t author, std::int64_t at, std::string_view words) {
        return message(chat_id, author, at, json{{"text", words}, {"ogp", json::array()}});
    }

    // user must be 1 to 3 as it indexes kUsers; the full name joins first, third and last name, so
    // alice gives "Alice Marie Walker", and the timestamp is stored as a string.
    std::int64_t service(std::int64_t chat_id, std::int64_t user, std::int64_t at, std::string_view action) {
        const auto& who = kUsers[user - 1];
        json content = {{"user",
                         {{"username", who.username},
                          {"fullname", std::string(who.first_name) + " " + who.third_name + " " + who.last_name},
                          {"avatar", ""}}},
                        {"action", action},
                        {"timestamp", std::to_string(at)}};
        return message(chat_id, user, at, content);
    }

    // quoted_author must be 1 to 3; the username gets an @ prefix and the full name is @username,
    // first and last name, so bob gives "@bob" and "@bob Bob Carter".
    std::int64_t quote(std::int64_t chat_id, std::int64_t author, std::int64_t at, std::int64_t quoted_id,
                       std::int64_t quoted_author, std::string_view quoted_text, std::string_view words) {
        const auto& who = kUsers[quoted_author - 1];
        json content = {{"text", words},
                        {"quote", {{"text", quoted_text}}},
                        {"message_id", quoted_id},
                        {"user",
                         {{"username", std::string("@") + who.username},
                          {"fullname", std::string("@") + who.username + " " + who.first_name + " " + who.last_name},
                          {"avatar", ""}}},
                        {"ogp", json::array()}};
        return message(chat_id, author, at, content);
    }

    // A generated picture stored as the author's upload; the message carries its storage path.
    std::int64_t picture(std::int64_t chat_id, std::int64_t author, std::int64_t at, std::string_view words, int width,
                         int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        // The PNG bytes go to files_dir under the stored name, and the file is recorded for the
        // author as a non-listed 'sfs' upload. A caption is added only when words is not empty.
        auto type = media_type_of_extension("png");
        auto name = stored_name(type, now_, PictureSize{width, height});
        auto bytes = make_png(width, height, red, green, blue);
        std::ofstream(std::filesystem::path(files_dir_) / name, std::ios::binary) << bytes;
        db_.run("INSERT INTO stored_files (owner_id, store, listed, filename, stored_name, content_type, size, created_at) "
                "VALUES (?1, 'sfs', 0, 'velmora.png', ?2, ?3, ?4, ?5)",
                author, name, type.content_type, static_cast<std::int64_t>(bytes.size()), at);
        json media = {{"id", "seed" + std::to_string(at)}, {"type", "image"}, {"status", "upload"},
                      {"url", std::string(kStorageBase) + "/files/" + name}};
        json content = {{"media", json::array({media})}, {"ogp", json::array()}};
        if (!words.empty()) content["text"] = words;
        return message(chat_id, author, at, content);
    }

    // Records the earlier text in message_history and flags the message as edited; the message row
    // keeps its current content, so the message must already exist with the newer text.
    void edited(std::int64_t message_id, std::int64_t at, std::string_view earlier_text) {
        db_.run("INSERT INTO message_history (message_id, changed_at, previous_content) VALUES (?1, ?2, ?3)", message_id, at,
                json{{"text", earlier_text}, {"ogp", json::array()}}.dump());
        db_.run("UPDATE messages SET is_edited = 1 WHERE id = ?1", message_id);
    }

    void deleted(std::int64_t message_id) {
        // A deleted message keeps its row and id but loses content and search text; settle leaves
        // it out of unread counts.
        db_.run("UPDATE messages SET is_deleted = 1, content = '{}', search_text = '' WHERE id = ?1", message_id);
    }

    void react(std::int64_t message_id, std::int64_t user, std::int64_t reaction, std::int64_t at) {
        db_.run("INSERT INTO message_reactions (message_id, user_id, reaction_id, given_at) VALUES (?1, ?2, ?3, ?4)",
                message_id, user, reaction, at);
    }

    // Options are inserted in the given order, and each vote's key indexes that order, so {1,
    // carol} is a vote for the second option. A multimap lets one user vote for several options.
    // Votes are stamped one minute after the poll. The poll message is written last, with the poll
    // id both in its content and in poll_id. Returns the poll id, not the message id.
    std::int64_t poll(std::int64_t chat_id, std::int64_t creator, std::int64_t at, std::string_view question,
                      const std::vector<std::string>& options, bool multiple, bool anonymous,
                      const std::multimap<int, std::int64_t>& votes) {
        db_.run("INSERT INTO polls (chat_id, creator_id, name, is_anonymous, is_multiple, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                chat_id, creator, question, anonymous, multiple, at);
        auto poll_id = db_.last_insert_rowid();
        std::vector<std::int64_t> option_ids;
        for (const auto& option : options) {
            db_.run("INSERT INTO poll_options (poll_id, name) VALUES (?1, ?2)", poll_id, option);
            option_ids.push_back(db_.last_insert_rowid());
        }
        for (const auto& [index, user] : votes)
            db_.run("INSERT INTO poll_votes (option_id, poll_id, user_id, voted_at) VALUES (?1, ?2, ?3, ?4)",
                    option_ids[static_cast<std::size_t>(index)], poll_id, user, at + kMinute);
        message(chat_id, creator, at, json{{"text", "Please take the poll:"}, {"poll", poll_id}, {"ogp", json::array()}}, poll_id);
        return poll_id;
    }

    // Only updates an existing member row, so member() must come first; settle may still raise the
    // mark.
    void read_up_to(std::int64_t chat_id, std::int64_t user, std::int64_t message_id) {
        db_.run("UPDATE chat_members SET last_read_id = ?3 WHERE chat_id = ?1 AND user_id = ?2", chat_id, user, message_id);
    }

    void prefs(std::int64_t chat_id, std::int64_t user, bool favorite, bool muted) {
        db_.run("INSERT INTO chat_prefs (chat_id, user_id, is_favorite, is_muted) VALUES (?1, ?2, ?3, ?4)", chat_id, user,
                favorite, muted);
    }

    // Latest messages, unread counts and the marks of senders follow from what was written.
    void settle() {
        // Each chat's last_message_id becomes its highest message id, or NULL for a chat without
        // messages.
        db_.exec("UPDATE chats SET last_message_id = (SELECT MAX(id) FROM messages WHERE chat_id = chats.id)");
        // A member's mark is raised to their own latest message in the chat, so one's own messages
        // never count as unread; MAX keeps a higher mark set by read_up_to.
        db_.exec(
            "UPDATE chat_members SET last_read_id = MAX(last_read_id, COALESCE((SELECT MAX(id) FROM messages m "
            "WHERE m.chat_id = chat_members.chat_id AND m.author_id = chat_members.user_id), 0))");
        // Unread counts messages after the mark that others wrote and that are not deleted.
        db_.exec(
            "UPDATE chat_members SET unread = (SELECT COUNT(*) FROM messages m WHERE m.chat_id = chat_members.chat_id "
            "AND m.id > chat_members.last_read_id AND m.author_id != chat_members.user_id AND m.is_deleted = 0)");
    }

private:
    Database& db_;
    std::int64_t now_;
    std::string files_dir_;
};

// All three get the same creation time; the chat code assumes this order yields ids 1, 2 and 3.
void seed_users(Database& db, std::int64_t now) {
    for (const auto& demo : kUsers) {
        NewUser user;
        user.username = demo.username;
        user.main_email = demo.email;
        user.main_phone = demo.phone;
        user.first_name = demo.first_name;
        user.third_name = demo.third_name;
        user.last_name = demo.last_name;
        user.timezone = "UTC +00:00";
        user.week_start = 1;
        user.showed_onboarding = true;
        create_user(db, user, now);
    }
}

// Every kind of chat between alice (1), bob (2) and carol (3), with histories.
void seed_demo_chats(ChatSeeder& seed, std::int64_t now) {
    // t is each chat's running clock: step advances it and returns the new value, so messages
    // written in order have increasing times, while calls using t directly, like react, are timed
    // from the latest step.
    constexpr std::int64_t alice = 1, bob = 2, carol = 3;
    std::int64_t t = now - 6 * kDay;
    auto step = [&t](std::int64_t seconds) { return t += seconds; };

    // 1: the community chat, public; "1" is never offered for deletion.
    seed.chat(kCommunityChat, "Velmora Community", "News, questions and introductions for everyone on velmora.", alice, true, t);
    for (auto user : {alice, bob, carol}) seed.member(kCommunityChat, user, t);
    seed.service(kCommunityChat, alice, step(kMinute), "created chat");
    seed.service(kCommunityChat, bob, step(kHour), "joined chat");
    seed.service(kCommunityChat, carol, step(kHour), "joined chat");
    auto welcome = seed.text(kCommunityChat, alice, step(kMinute), "Welcome to the community chat! Say hello and tell us what brings you here.");
    seed.react(welcome, bob, 1, t + kMinute);
    seed.react(welcome, carol, 2, t + 2 * kMinute);
    auto hello = seed.text(kCommunityChat, bob, step(10 * kMinute), "Hi all, Bob here. I mostly post about photography and hiking.");
    seed.text(kCommunityChat, carol, step(20 * kMinute), "Hello! Carol, product designer. Happy to help with any design questions.");
    seed.quote(kCommunityChat, alice, step(5 * kMinute), hello, bob, "I mostly post about photography and hiking.",
               "We should do a photo walk some weekend.");
    seed.text(kCommunityChat, bob, step(kHour), "Count me in. Anyone know a good trail near the river?");
    seed.text(kCommunityChat, carol, step(3 * kMinute), "The north loop is lovely in the morning: www.example.com/trails/north-loop");
    // Single choice, not anonymous; bob votes for the first option and carol for the second.
    seed.poll(kCommunityChat, alice, step(kDay), "What should the next community event be?",
              {"Photo walk", "Design critique night", "Board games", "Open Q&A"}, false, false,
              {{0, bob}, {1, carol}});
    seed.text(kCommunityChat, carol, step(2 * kHour), "Voted! A critique night would be fun, but a walk sounds great too.");
    auto sunset = seed.picture(kCommunityChat, bob, step(4 * kHour), "Sunset from yesterday's hike", 480, 270, 230, 120, 60);
    seed.react(sunset, alice, 7, t + kMinute);
    seed.react(sunset, carol, 7, t + 2 * kMinute);
    auto rules = seed.text(kCommunityChat, alice, step(kDay), "Reminder: be kind, stay on topic, and no spam.");
    seed.edited(rules, t + 5 * kMinute, "Reminder: be kind and no spam.");
    seed.text(kCommunityChat, bob, step(kHour), "Noted. Also <b>tags</b> like this should show as plain text.");
    seed.text(kCommunityChat, carol, step(kHour), "Is there a way to mute this chat at night?");
    seed.text(kCommunityChat, alice, step(10 * kMinute), "Yes, open the chat menu and choose Mute.");

    // 2: a public chat alice has not joined.
    t = now - 5 * kDay;
    seed.chat(2, "Photography", "Share your shots, gear and techniques.", bob, true, t);
    seed.member(2, bob, t);
    seed.member(2, carol, t + kHour);
    seed.service(2, bob, step(kMinute), "created chat");
    seed.service(2, carol, step(kHour), "joined chat");
    seed.picture(2, bob, step(kHour), "Morning fog over the lake", 320, 240, 120, 150, 170);
    seed.text(2, carol, step(30 * kMinute), "Beautiful light! What lens was that?");
    seed.text(2, bob, step(15 * kMinute), "A 35mm prime, f/2.8, handheld.");
    seed.picture(2, carol, step(kDay), "", 200, 200, 80, 160, 90);
    seed.text(2, bob, step(kHour), "Great colours in that one.");

    // 3: alice and bob, a personal chat without a name, with quotes, edits, a deleted message,
    // reactions and a picture; the last few are unread for alice.
    t = now - 4 * kDay;
    seed.chat(3, "", "", alice, false, t);
    seed.member(3, alice, t);
    seed.member(3, bob, t);
    const char* lines[] = {
        "Hey Bob, are you free this week?",                 "Mostly, what's up?",
        "I'd like your opinion on the new onboarding.",     "Sure, send it over.",
        "Here are the first screens.",                      "The welcome screen looks clean.",
        "The second one feels crowded to me.",              "Agreed, maybe split it in two?",
        "Good idea, I'll try that tomorrow.",               "Let me know when it's ready.",
        "Did you see the message about the meetup?",        "Yes, I'll be there.",
        "Want to grab lunch before?",                       "Sure, noon at the usual place?",
        "Perfect.",                                         "By the way, the build is green again.",
        "Finally! What was wrong?",                         "A flaky test, fixed now.",
        "Nice work.",                                       "Thanks!",
    };
    std::vector<std::int64_t> ids;
    // Even indexes are alice's and odd ones bob's, 37 minutes apart; ids[6] is then edited and
    // later quoted.
    for (int i = 0; i < 20; ++i) ids.push_back(seed.text(3, i % 2 == 0 ? alice : bob, step(37 * kMinute), lines[i]));
    seed.edited(ids[6], t, "The second one is crowded.");
    seed.react(ids[7], alice, 1, t);
    seed.react(ids[17], alice, 3, t);
    ids.push_back(seed.quote(3, bob, step(kHour), ids[6], alice, "The second one feels crowded to me.",
                             "Looking at it again, the buttons could go on one line."));
    ids.push_back(seed.picture(3, alice, step(kHour), "New version of the second screen", 640, 360, 70, 90, 210));
    seed.react(ids.back(), bob, 2, t + kMinute);
    // The deleted message is kept out of ids, so ids[22] to ids[24] are bob's last three texts.
    auto mistake = seed.text(3, bob, step(10 * kMinute), "Oops, wrong chat.");
    seed.deleted(mistake);
    ids.push_back(seed.text(3, bob, step(kMinute), "This version is much better."));
    ids.push_back(seed.text(3, bob, step(kDay), "Are we still on for lunch tomorrow?"));
    ids.push_back(seed.text(3, bob, step(kHour), "Also, check the meetup chat, Carol posted the agenda."));
    // alice's own latest is ids[21], so after settle her mark stays at ids[22] and ids[23] and
    // ids[24] are unread, 2 in all; bob's mark rises to his own ids[24], leaving 0.
    seed.read_up_to(3, alice, ids[22]);
    seed.read_up_to(3, bob, ids[21]);

    // 4: alice and carol, everything read.
    t = now - 3 * kDay;
    seed.chat(4, "", "", carol, false, t);
    seed.member(4, carol, t);
    seed.member(4, alice, t);
    std::int64_t last = 0;
    const char* design[] = {"Hi Alice! Quick question about the icon set.", "Hi Carol, go ahead.",
                            "Outline or filled icons for the tab bar?", "Outline, filled for the selected tab.",
                            "Makes sense, thanks!", "Any time.", "I uploaded the new set to the shared folder.",
                            "Looks great, merging it today."};
    // Even indexes are carol's and odd ones alice's, so alice writes the last line; both marks
    // point at it and neither has unread messages.
    for (int i = 0; i < 8; ++i) last = seed.text(4, i % 2 == 0 ? carol : alice, step(2 * kHour), design[i]);
    seed.read_up_to(4, alice, last);
    seed.read_up_to(4, carol, last);

    // 5: a named personal group chat with a poll.
    t = now - 2 * kDay;
    seed.chat(5, "Weekend trip", "Planning the trip to the mountains.", alice, false, t);
    for (auto user : {alice, bob, carol}) seed.member(5, user, t);
    seed.service(5, alice, step(kMinute), "created chat");
    seed.text(5, alice, step(kMinute), "Let's plan the weekend trip here.");
    seed.text(5, carol, step(20 * kMinute), "Yay! I can drive.");
    seed.text(5, bob, step(10 * kMinute), "I'll bring the tent and the stove.");
    // Multiple choice: bob votes for the first two options, carol and alice for the second.
    seed.poll(5, alice, step(kHour), "Which day do we leave?", {"Friday evening", "Saturday morning", "Saturday noon"}, true,
              false, {{0, bob}, {1, bob}, {1, carol}, {1, alice}});
    seed.text(5, carol, step(kHour), "Saturday morning works best for me.");
    auto packing = seed.text(5, alice, step(kHour), "Packing list: boots, rain jacket, snacks, headlamp.");
    seed.edited(packing, t + kMinute, "Packing list: boots, snacks.");
    seed.react(packing, bob, 1, t + 2 * kMinute);
    seed.react(packing, carol, 1, t + 3 * kMinute);
    seed.text(5, bob, step(kHour), "Weather looks good for Saturday.");
    auto view = seed.picture(5, carol, step(kHour), "The view from the hut last year", 400, 300, 60, 120, 80);
    seed.react(view, alice, 2, t);
    seed.text(5, alice, step(30 * kMinute), "Can't wait!");

    // 6 and 7: event chats, one upcoming and public, one past.
    t = now - kDay;
    // A public event chat with event id "1" and type "future"; chat 7 below is a non-public event
    // with id "2" and type "past", dated 30 days back.
    seed.chat(6, "Design meetup", "Chat of the design meetup event.", carol, true, t, true, "1", "future");
    seed.member(6, carol, t);
    seed.member(6, alice, t + kHour);
    seed.service(6, carol, step(kMinute), "created chat");
    seed.text(6, carol, step(kMinute), "Agenda: 18:00 welcome, 18:30 talks, 20:00 drinks.");
    seed.service(6, alice, step(kHour), "joined chat");
    seed.text(6, alice, step(kMinute), "Looking forward to it!");
    seed.text(6, carol, step(2 * kHour), "Reminder: bring your laptop for the workshop part.");

    t = now - 30 * kDay;
    seed.chat(7, "Spring hackathon", "Chat of the spring hackathon event.", bob, false, t, true, "2", "past");
    seed.member(7, bob, t);
    seed.member(7, alice, t);
    seed.text(7, bob, step(kMinute), "Thanks everyone for joining the hackathon!");
    auto result = seed.text(7, alice, step(kHour), "Our team shipped the offline mode demo.");
    seed.react(result, bob, 8, t);
    seed.text(7, bob, step(kHour), "Recordings are up on the event page.");

    // 8-10: everyone's Saved Messages; alice keeps a couple of notes.
    t = now - 3 * kDay;
    for (std::int64_t user : {alice, bob, carol}) {
        // Users 1, 2 and 3 get Saved Messages chats 8, 9 and 10, each with only its owner as
        // member and is_saved set.
        auto chat_id = 7 + user;
        seed.chat(chat_id, "Saved Messages", "", user, false, t, false, {}, {}, true);
        seed.member(chat_id, user, t);
    }
    seed.text(8, alice, step(kHour), "Idea: a dark theme for the chat list.");
    seed.text(8, alice, step(kHour), "Book: The Design of Everyday Things");

    // alice marks chats 1 and 5 as favourites; bob mutes chat 1.
    seed.prefs(kCommunityChat, alice, true, false);
    seed.prefs(5, alice, true, false);
    seed.prefs(kCommunityChat, bob, false, true);
}

// 2,000 personal chats of alice with the users of the large set, and one conversation of 10,000
// messages with bob.
void seed_large_chats(ChatSeeder& seed, std::int64_t now) {
    // The numbered users start at id 4, right after the three demo users.
    constexpr std::int64_t alice = 1, bob = 2, first_large_user = 4;
    std::int64_t start = now - 60 * kDay;
    seed.chat(kLongConversation, "Long conversation", "Ten thousand messages between alice and bob.", alice, false, start);
    seed.member(kLongConversation, alice, start);
    seed.member(kLongConversation, bob, start);
    std::int64_t mark = 0;
    // Messages are 300 s apart from 60 days ago, so number 10000 lands 3,000,000 s (about 34.7
    // days) later, roughly 25 days before now. Odd numbers are alice's and even ones bob's, up to
    // 9990.
    for (int i = 1; i <= 10000; ++i) {
        char words[96];
        std::snprintf(words, sizeof words, "Message %d of the long conversation: %s", i,
                      i % 3 == 0 ? "how is the project going?" : i % 3 == 1 ? "all good here." : "let's talk tomorrow.");
        // Bob writes the last ten, which alice has not read yet.
        auto author = i > 9990 ? bob : i % 2 == 1 ? alice : bob;
        auto id = seed.text(kLongConversation, author, start + i * 300, words);
        if (i == 9990) mark = id;
    }
    // alice's own latest is 9989, below the mark at 9990, so after settle she has bob's last ten
    // unread; bob's mark rises to his own message 10000.
    seed.read_up_to(kLongConversation, alice, mark);

    // Chat 1001 + i pairs alice with user 4 + i % 1000, so each numbered user is in two chats, i
    // and i + 1000. The chats are an hour apart, from 2000 hours before now to one hour before.
    // The first 1000 have no name. The rest are Project room 0001 to 1000, as i - 999 runs from 1
    // to 1000.
    for (int i = 0; i < 2000; ++i) {
        std::int64_t chat_id = kFirstLargeChat + i;
        std::int64_t other = first_large_user + (i % 1000);
        std::int64_t at = now - (2000 - i) * kHour;
        bool named = i >= 1000;
        char name[48];
        std::snprintf(name, sizeof name, "Project room %04d", i - 999);
        seed.chat(chat_id, named ? name : "", "", alice, false, at);
        seed.member(chat_id, alice, at);
        seed.member(chat_id, other, at);
        seed.text(chat_id, alice, at + kMinute, "Hello, shall we go over the plan?");
        auto reply = seed.text(chat_id, other, at + 2 * kMinute, "Sure, I'll send the details.");
        seed.text(chat_id, other, at + 3 * kMinute, "Details are in the shared folder.");
        // reply + 1 is taken as the id of the third message, the next row inserted, so in nine
        // chats of ten alice's mark is on the last message.
        if (i % 10 != 0) seed.read_up_to(chat_id, alice, reply + 1);  // every tenth chat keeps one unread
    }
}

}  // namespace

void seed_database(Database& db, const std::string& kind, std::int64_t now, const std::string& files_dir) {
    // Any kind other than demo, large or none is rejected; none, or a database that already has
    // users, returns before anything is written, so repeated starts do not seed twice.
    if (kind != "demo" && kind != "large" && kind != "none") throw std::invalid_argument("unknown seed " + kind);
    if (kind == "none" || has_users(db)) return;
    // Pictures are written into this directory, so it must exist before the first picture.
    if (!files_dir.empty()) std::filesystem::create_directories(files_dir);
    // All rows are written between here and commit(); an exception on the way leaves commit()
    // unreached.
    Database::Transaction transaction(db);
    seed_users(db, now);
    if (kind == "large") {
        // The numbered users are user0001 to user1000, with matching e-mail and phone, first name
        // User and the username as last name. Unlike the demo users, they get no timezone or week
        // start.
        for (int i = 1; i <= 1000; ++i) {
            char username[32], email[64], phone[32];
            std::snprintf(username, sizeof username, "user%04d", i);
            std::snprintf(email, sizeof email, "user%04d@velmora.local", i);
            std::snprintf(phone, sizeof phone, "+1555100%04d", i);
            NewUser user;
            user.username = username;
            user.main_email = email;
            user.main_phone = phone;
            user.first_name = "User";
            user.last_name = username;
            user.showed_onboarding = true;
            create_user(db, user, now);
        }
    }
    // Chats follow all users so member and author ids exist, and settle runs after both chat sets
    // so its derived values cover every chat.
    ChatSeeder seed(db, now, files_dir);
    seed_demo_chats(seed, now);
    if (kind == "large") seed_large_chats(seed, now);
    seed.settle();
    transaction.commit();
}

}  // namespace velmora
