// The front door without sockets: host modes, origins, error conversion.
#include <gtest/gtest.h>

#include "dispatcher.hpp"
#include "json_util.hpp"

namespace velmora {
namespace {

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The boom route throws a plain std::runtime_error. The field route calls required_text
        // and optional_int before finish, so a bad request collects errors from both fields.
        router_.add("GET", "/api-general/utils/v1/health-check/", [](Request&) { return json_response(200, json{}); });
        router_.add("POST", "/api-general/boom/", [](Request&) -> Response { throw std::runtime_error("db gone"); });
        router_.add("POST", "/api-general/field/", [](Request& request) -> Response {
            FieldReader fields(request);
            fields.required_text("name");
            fields.optional_int("age", 0, 150);
            fields.finish();
            return json_response(200, json{});
        });
    }
    Request request(const char* method, const char* path, std::string body = {}) {
        Request r;
        r.method = method;
        r.path = path;
        r.body = std::move(body);
        // local_address is the key that hosts_ is looked up by. No address has a mode until a test
        // sets one.
        r.local_address = "127.0.0.1";
        return r;
    }
    Router router_;
    HostStates hosts_;
    std::mutex lock_;
    // Declared last so that router_, hosts_ and lock_ are constructed before it. The list passed
    // in holds the one origin that is allowed.
    Dispatcher dispatcher_{router_, &hosts_, {"http://localhost:5173"}, &lock_};
};

TEST_F(DispatcherTest, UnexpectedErrorBecomes500Detail) {
    auto r = request("POST", "/api-general/boom/");
    auto response = dispatcher_.handle(r);
    EXPECT_EQ(response.status, 500);
    // The body carries a fixed generic message, and the exception text db gone does not appear in
    // it.
    EXPECT_EQ(json::parse(response.body), json({{"detail", "Internal server error."}}));
}

TEST_F(DispatcherTest, FieldErrorsAreCollectedIntoOneMap) {
    auto r = request("POST", "/api-general/field/", R"({"age": "old"})");
    auto response = dispatcher_.handle(r);
    EXPECT_EQ(response.status, 400);
    auto body = json::parse(response.body);
    // name is missing and "old" is not an integer, so both fields appear in one 400 body, each
    // mapped to a list of messages.
    EXPECT_EQ(body["name"], json::array({"This field is required."}));
    EXPECT_EQ(body["age"], json::array({"A valid integer is required."}));
}

TEST_F(DispatcherTest, HostModesApplyPerAddress) {
    hosts_.set("127.0.0.1", HostMode::error);
    auto r = request("GET", "/api-general/utils/v1/health-check/");
    EXPECT_EQ(dispatcher_.handle(r).status, 503);
    // Host modes are keyed by local address, so a second address on the same dispatcher is
    // unaffected until it gets a mode of its own.
    r.local_address = "127.0.0.2";
    EXPECT_EQ(dispatcher_.handle(r).status, 200);
    // With health_204 the health check answers 204 with an empty body instead of running the
    // route's 200 JSON reply.
    hosts_.set("127.0.0.2", HostMode::health_204);
    auto health = dispatcher_.handle(r);
    EXPECT_EQ(health.status, 204);
    EXPECT_TRUE(health.body.empty());
}

TEST_F(DispatcherTest, UpgradeRefusalFollowsHostModeAndOrigin) {
    auto r = request("GET", "/ws/counters/");
    // A request without an Origin is not refused. A foreign origin gets 403, and an error host
    // mode gives 503 even for the allowed origin.
    EXPECT_FALSE(dispatcher_.refuse_upgrade(r));
    r.origin = "https://elsewhere.example";
    ASSERT_TRUE(dispatcher_.refuse_upgrade(r));
    EXPECT_EQ(dispatcher_.refuse_upgrade(r)->status, 403);
    r.origin = "http://localhost:5173";
    hosts_.set("127.0.0.1", HostMode::error);
    ASSERT_TRUE(dispatcher_.refuse_upgrade(r));
    EXPECT_EQ(dispatcher_.refuse_upgrade(r)->status, 503);
}

}  // namespace
}  // namespace velmora
