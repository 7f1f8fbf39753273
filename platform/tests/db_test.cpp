/*
 * Checks the Database wrapper and the migration runner against a fresh in-memory database for each
 * test, with the users helpers serving as a simple writer and reader. The tests show that
 * migrations can be applied twice without change, and that Transaction undoes its writes on scope
 * exit unless commit was called, also when nested inside an outer one. They also show that values
 * are bound rather than spliced into SQL, that statements with the same SQL can be stepped while
 * nested, and that a duplicate username throws DbError. A final test confirms that rows written to
 * a file database are still there after reopening.
 */
#include <gtest/gtest.h>

#include "db.hpp"
#include "users.hpp"

namespace velmora {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<Database>(":memory:");
        apply_migrations(*db_);
    }
    std::unique_ptr<Database> db_;
};

TEST_F(DatabaseTest, MigrationsAreAppliedOnceAndRecorded) {
    int version = schema_version(*db_);
    EXPECT_GE(version, 1);
    // Running the migrations again must leave the recorded version unchanged, so steps already
    // recorded are not applied a second time.
    apply_migrations(*db_);
    EXPECT_EQ(schema_version(*db_), version);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    {
        Database::Transaction transaction(*db_);
        create_user(*db_, NewUser{.username = "dave"}, 1);
    }
    EXPECT_FALSE(find_user_by_username(*db_, "dave"));
    {
        Database::Transaction transaction(*db_);
        create_user(*db_, NewUser{.username = "dave"}, 1);
        transaction.commit();
    }
    EXPECT_TRUE(find_user_by_username(*db_, "dave"));
}

TEST_F(DatabaseTest, InnerTransactionRollsBackAloneInsideOuter) {
    Database::Transaction outer(*db_);
    create_user(*db_, NewUser{.username = "erin"}, 1);
    {
        // The inner transaction ends uncommitted and undoes only its own insert: erin, written by
        // the outer transaction, survives the outer commit while frank does not.
        Database::Transaction inner(*db_);
        create_user(*db_, NewUser{.username = "frank"}, 1);
    }
    outer.commit();
    EXPECT_TRUE(find_user_by_username(*db_, "erin"));
    EXPECT_FALSE(find_user_by_username(*db_, "frank"));
}

TEST_F(DatabaseTest, ValuesAreBoundNotSpliced) {
    // The username is shaped like an injection. Finding it again unchanged, with the users table
    // still present, shows that it was stored as a bound value.
    create_user(*db_, NewUser{.username = "x'); DROP TABLE users; --"}, 1);
    EXPECT_TRUE(find_user_by_username(*db_, "x'); DROP TABLE users; --"));
    EXPECT_TRUE(has_users(*db_));
}

TEST_F(DatabaseTest, SameQueryNestedUsesSeparateStatements) {
    create_user(*db_, NewUser{.username = "gina"}, 1);
    create_user(*db_, NewUser{.username = "hank"}, 1);
    auto outer = db_->prepare("SELECT username FROM users ORDER BY id");
    std::vector<std::string> names;
    while (outer.step()) {
        // A second statement with the same text is prepared while the outer one is between steps.
        // The expected pairs gina/gina and hank/gina show that the inner statement always starts
        // from the first row while the outer one keeps its place.
        auto inner = db_->prepare("SELECT username FROM users ORDER BY id");
        ASSERT_TRUE(inner.step());
        names.push_back(outer.text(0) + "/" + inner.text(0));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"gina/gina", "hank/gina"}));
}

TEST_F(DatabaseTest, UniqueUsernameIsEnforced) {
    create_user(*db_, NewUser{.username = "ivy"}, 1);
    EXPECT_THROW(create_user(*db_, NewUser{.username = "ivy"}, 1), DbError);
}

TEST(DatabaseFile, CommittedWritesSurviveReopening) {
    auto path = std::filesystem::temp_directory_path() / "velmora-db-test.sqlite";
    // Deletes any file left at this path by a previous test run, so the first open starts from an
    // empty database.
    std::filesystem::remove(path);
    {
        Database db(path.string());
        apply_migrations(db);
        // No Transaction is open here, and the test expects this insert to persist after the
        // database is closed.
        create_user(db, NewUser{.username = "jack"}, 1);
    }
    {
        Database db(path.string());
        // Migrations run again on reopening and must leave the existing rows in place.
        apply_migrations(db);
        EXPECT_TRUE(find_user_by_username(db, "jack"));
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmora
