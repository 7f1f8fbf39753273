#include "seed.hpp"

#include <cstdio>
#include <stdexcept>

#include "users.hpp"

namespace velmora {

namespace {

void seed_demo(Database& db, std::int64_t now) {
    struct DemoUser {
        const char* username;
        const char* email;
        const char* phone;
        const char* first_name;
        const char* third_name;
        const char* last_name;
    };
    // Display names are first, third and last name: "Alice Marie Walker".
    static constexpr DemoUser kUsers[] = {
        {"alice", "alice@velmora.local", "+15550000001", "Alice", "Marie", "Walker"},
        {"bob", "bob@velmora.local", "+15550000002", "Bob", "Lee", "Carter"},
        {"carol", "carol@velmora.local", "+15550000003", "Carol", "Ann", "Diaz"},
    };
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

void seed_large(Database& db, std::int64_t now) {
    char username[32];
    char email[64];
    char phone[32];
    for (int i = 1; i <= 1000; ++i) {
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

}  // namespace

void seed_database(Database& db, const std::string& kind, std::int64_t now) {
    if (kind != "demo" && kind != "large" && kind != "none") throw std::invalid_argument("unknown seed " + kind);
    if (kind == "none" || has_users(db)) return;
    Database::Transaction transaction(db);
    seed_demo(db, now);
    if (kind == "large") seed_large(db, now);
    transaction.commit();
}

}  // namespace velmora
