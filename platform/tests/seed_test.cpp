// The demo and large seeds: the chats the documentation names, derived counts, stored pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "media_files.hpp"
#include "seed.hpp"

namespace velmora {
namespace {

class Seed : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix gives each run its own folder for stored files. TearDown removes the
        // folder, and the database lives only in memory.
        dir_ = std::filesystem::temp_directory_path() / ("velmora-seed-test-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
        apply_migrations(db_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Returns column 0 of the first row. A query that yields no row is recorded as a failure, but
    // the value is still read.
    std::int64_t number(const std::string& sql) {
        auto statement = db_.prepare(sql);
        EXPECT_TRUE(statement.step()) << sql;
        return statement.int64(0);
    }
    Database db_{":memory:"};
    std::filesystem::path dir_;
};

TEST_F(Seed, DemoHoldsEveryKindOfChat) {
    seed_database(db_, "demo", 1700000000, dir_.string());
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats"), 10);
    EXPECT_EQ(number("SELECT is_public FROM chats WHERE id = 1"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats WHERE is_event = 1"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats WHERE is_saved = 1"), 3);
    // The demo seed leaves user 1 out of chat 2.
    EXPECT_EQ(number("SELECT COUNT(*) FROM chat_members WHERE chat_id = 2 AND user_id = 1"), 0);
    EXPECT_EQ(number("SELECT unread FROM chat_members WHERE chat_id = 3 AND user_id = 1"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM polls"), 2);
    EXPECT_GT(number("SELECT COUNT(*) FROM message_reactions"), 5);
    EXPECT_GT(number("SELECT COUNT(*) FROM message_history"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM messages WHERE is_deleted = 1"), 1);
    // Every chat except 9 and 10 must have a last message.
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats WHERE last_message_id IS NULL AND id NOT IN (9, 10)"), 0);

    // Each stored picture is a PNG of the size its name carries.
    auto statement = db_.prepare("SELECT stored_name FROM stored_files");
    // The stored name must contain ".<height>.<width>.png", height first, matching the size
    // picture_size reads from the file's bytes. A file it cannot read stops the test.
    int pictures = 0;
    while (statement.step()) {
        auto name = statement.text(0);
        std::ifstream file(dir_ / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto size = picture_size(bytes);
        ASSERT_TRUE(size) << name;
        EXPECT_NE(name.find("." + std::to_string(size->height) + "." + std::to_string(size->width) + ".png"), std::string::npos)
            << name;
        ++pictures;
    }
    EXPECT_GE(pictures, 5);

    // A database that has users is left alone.
    seed_database(db_, "large", 1700000000, dir_.string());
    // Seeding "large" into the already seeded database leaves the chat count at 10, and an unknown
    // seed name throws std::invalid_argument even then.
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats"), 10);
    EXPECT_THROW(seed_database(db_, "everything", 0, dir_.string()), std::invalid_argument);
}

TEST_F(Seed, LargeAddsTheBenchmarkChats) {
    seed_database(db_, "large", 1700000000, dir_.string());
    // Checks the large seed's exact sizes: 1003 users, 10000 messages in chat 100, and 2000 chats
    // with ids from 1001 to 3000. Of user 1's 2008 memberships, 200 of the chats above id 1000
    // carry unread messages.
    EXPECT_EQ(number("SELECT COUNT(*) FROM users"), 1003);
    EXPECT_EQ(number("SELECT COUNT(*) FROM messages WHERE chat_id = 100"), 10000);
    EXPECT_EQ(number("SELECT unread FROM chat_members WHERE chat_id = 100 AND user_id = 1"), 10);
    EXPECT_EQ(number("SELECT COUNT(*) FROM chats WHERE id BETWEEN 1001 AND 3000"), 2000);
    EXPECT_EQ(number("SELECT COUNT(*) FROM chat_members WHERE user_id = 1"), 2008);
    EXPECT_EQ(number("SELECT COUNT(*) FROM chat_members WHERE user_id = 1 AND chat_id > 1000 AND unread > 0"), 200);
}

}  // namespace
}  // namespace velmora
