// The server core over real sockets: health check on every host, CORS, bad input, host
// modes set through the control port, shutdown and restart.
#include <thread>

#include "support/case_name.hpp"
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

// The trailing slash is part of the route, so the same path without it gives 404.
constexpr const char* kHealth = "/api-general/utils/v1/health-check/";

class ServerCore : public PlatformTest {};

// Both loopback hosts serve the same routes. The last argument of call picks the host to connect
// to.
TEST_F(ServerCore, AnswersHealthCheckOnEveryHost) {
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
        auto result = call("GET", kHealth, nullptr, {}, host);
        EXPECT_EQ(result.status, 200) << host;
        EXPECT_EQ(result.header("content-type"), "application/json");
    }
}

// A 404 body is exactly {"detail": "Not found."}. A 405 answer names the path's only method in
// Allow and still carries a detail.
TEST_F(ServerCore, UnknownPathAndWrongMethodGiveJsonErrors) {
    auto missing = get("/api-general/nothing/v1/here/");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json(), nlohmann::json({{"detail", "Not found."}}));

    auto wrong_method = call("DELETE", kHealth);
    EXPECT_EQ(wrong_method.status, 405);
    EXPECT_EQ(wrong_method.header("allow"), "GET");
    ASSERT_TRUE(wrong_method.json().contains("detail"));

    // The trailing slash is part of the route.
    EXPECT_EQ(get("/api-general/utils/v1/health-check").status, 404);
}

TEST_F(ServerCore, PreflightFromAllowedOriginIsAnswered) {
    HttpCall preflight;
    preflight.method = "OPTIONS";
    preflight.target = "/api-general/account/v1/info/";
    preflight.headers = {{"Origin", "http://localhost:5173"},
                         {"Access-Control-Request-Method", "GET"},
                         {"Access-Control-Request-Headers", "authorization,content-type"}};
    auto result = raw(preflight);
    EXPECT_EQ(result.status, 204);
    EXPECT_EQ(result.header("access-control-allow-origin"), "http://localhost:5173");
    auto allowed_headers = result.header("access-control-allow-headers");
    // find is case-sensitive, so each expected spelling, including both "Content-type" and
    // "Content-Type", must appear literally.
    EXPECT_NE(allowed_headers.find("Authorization"), std::string::npos);
    EXPECT_NE(allowed_headers.find("Content-type"), std::string::npos);
    EXPECT_NE(allowed_headers.find("Content-Type"), std::string::npos);
    EXPECT_NE(result.header("access-control-allow-methods").find("PATCH"), std::string::npos);
}

TEST_F(ServerCore, AllowedOriginGetsCorsHeadersOnAnswersAndErrors) {
    // The allowed origin is echoed back as it was sent, both on a success and on a 401 error, so
    // the page can read either answer.
    for (const char* origin : {"velmora://localhost", "http://localhost:4173"}) {
        HttpCall request;
        request.target = kHealth;
        request.headers = {{"Origin", origin}};
        auto ok = raw(request);
        EXPECT_EQ(ok.status, 200);
        EXPECT_EQ(ok.header("access-control-allow-origin"), origin);

        request.target = "/api-general/account/v1/info/";
        auto unauthorised = raw(request);
        EXPECT_EQ(unauthorised.status, 401);
        EXPECT_EQ(unauthorised.header("access-control-allow-origin"), origin);
    }
}

TEST_F(ServerCore, ForeignOriginIsRefusedWithoutCorsHeaders) {
    HttpCall request;
    request.method = "POST";
    request.target = "/api-general/auth/v1/login-email/";
    request.body = R"({"data": "alice@velmora.local"})";
    // A text/plain POST is a request that browsers send without a preflight, so the server itself
    // has to refuse the foreign origin. It answers 403 with no CORS header.
    request.headers = {{"Origin", "https://evil.example"}, {"Content-Type", "text/plain"}};
    auto result = raw(request);
    EXPECT_EQ(result.status, 403);
    EXPECT_EQ(result.header("access-control-allow-origin"), "");
    // Refused before routing: no code was sent.
    EXPECT_EQ(last_code_for("alice@velmora.local"), "");

    // A preflight from the same foreign origin is refused with 403 as well.
    request.method = "OPTIONS";
    request.headers["Access-Control-Request-Method"] = "POST";
    EXPECT_EQ(raw(request).status, 403);
}

struct BadBody {
    const char* name;
    std::string body;
    int status;
    // Names the key the error body must hold: "detail" for a body that cannot be read as a whole,
    // and "data" for a problem with that field.
    const char* error_key;
    friend void PrintTo(const BadBody& test, std::ostream* os) { *os << test.name; }
};

class BadInput : public PlatformTest, public ::testing::WithParamInterface<BadBody> {};

// Each bad body is posted to the login route with no Origin header. The health check afterwards
// shows the server still answers.
TEST_P(BadInput, IsAnsweredWithClearClientError) {
    HttpCall request;
    request.method = "POST";
    request.target = "/api-general/auth/v1/login-email/";
    request.body = GetParam().body;
    auto result = raw(request);
    EXPECT_EQ(result.status, GetParam().status) << result.body;
    auto body = result.json();
    ASSERT_TRUE(body.is_object()) << result.body;
    EXPECT_TRUE(body.contains(GetParam().error_key)) << result.body;
    // The server is still there afterwards.
    EXPECT_EQ(get(kHealth).status, 200);
}

// The deep-nesting case (100000 open brackets) must give 400 rather than bring the server down.
// The oversized case, about 1.1 MiB of text, gives 413.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BadInput,
    ::testing::Values(BadBody{"malformed", "{\"data\": ", 400, "detail"},
                      BadBody{"not_an_object", "[1, 2, 3]", 400, "detail"},
                      BadBody{"missing_field", "{}", 400, "data"},
                      BadBody{"wrong_type", "{\"data\": 42}", 400, "data"},
                      BadBody{"null_field", "{\"data\": null}", 400, "data"},
                      BadBody{"deep_nesting", std::string(100000, '[') , 400, "detail"},
                      BadBody{"invalid_utf8", "{\"data\": \"\xff\xfe\"}", 400, "detail"},
                      BadBody{"oversized", "{\"data\": \"" + std::string(1100 * 1024, 'a') + "\"}", 413, "detail"}),
    CaseName());

// A 2 MiB body from an allowed origin is refused with 413, and the refusal still carries the CORS
// header, so the page can read it.
TEST_F(ServerCore, OversizedBodyRefusalIsReadableByAllowedPage) {
    HttpCall request;
    request.method = "PATCH";
    request.target = "/api-general/account/v1/info/edit/";
    request.body = std::string(2 * 1024 * 1024, ' ');
    request.headers = {{"Origin", "velmora://localhost"}};
    auto result = raw(request);
    EXPECT_EQ(result.status, 413);
    EXPECT_EQ(result.header("access-control-allow-origin"), "velmora://localhost");
}

TEST_F(ServerCore, HostErrorModeAnswers503OnThatHostOnly) {
    ASSERT_EQ(control("POST", "/control/host/127.0.0.2/error").status, 200);
    auto failing = call("GET", kHealth, nullptr, {}, "127.0.0.2");
    EXPECT_EQ(failing.status, 503);
    EXPECT_TRUE(failing.json().contains("detail"));
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.1").status, 200);

    ASSERT_EQ(control("POST", "/control/host/127.0.0.2/up").status, 200);
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.2").status, 200);
}

TEST_F(ServerCore, HostHealth204ModeChangesOnlyTheHealthCheck) {
    // "health-204" changes only the health check on that host. The other host still answers 200,
    // and another route still gives its usual 401.
    ASSERT_EQ(control("POST", "/control/host/127.0.0.1/health-204").status, 200);
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.1").status, 204);
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.2").status, 200);
    EXPECT_EQ(get("/api-general/account/v1/info/").status, 401);
}

TEST_F(ServerCore, HostDownRefusesConnectionsUntilUp) {
    ASSERT_EQ(control("POST", "/control/host/127.0.0.2/down").status, 200);
    // While the host is down, connecting fails, so call throws instead of returning a status.
    EXPECT_THROW(call("GET", kHealth, nullptr, {}, "127.0.0.2"), std::exception);
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.1").status, 200);

    ASSERT_EQ(control("POST", "/control/host/127.0.0.2/up").status, 200);
    EXPECT_EQ(call("GET", kHealth, nullptr, {}, "127.0.0.2").status, 200);
}

TEST_F(ServerCore, HostDownDropsOpenChannels) {
    WsClient channel("127.0.0.2", server_->port(), "/ws/counters/");
    ASSERT_EQ(control("POST", "/control/host/127.0.0.2/down").status, 200);
    EXPECT_TRUE(channel.closed_by_server());
}

TEST_F(ServerCore, ControlRejectsUnknownHostOrMode) {
    // The control port answers its own health path with 200, and gives 404 for a host it does not
    // serve or a mode it does not know.
    EXPECT_EQ(control("GET", "/control/health").status, 200);
    EXPECT_EQ(control("POST", "/control/host/10.9.9.9/down").status, 404);
    EXPECT_EQ(control("POST", "/control/host/127.0.0.1/sideways").status, 404);
}

TEST_F(ServerCore, StopsWhileAChannelIsOpen) {
    auto channel = open_channel("counters");
    // Stopping the platform must not wait for open channels. The client sees the server close the
    // channel.
    stop_platform();
    EXPECT_TRUE(channel->closed_by_server());
}

}  // namespace
}  // namespace velmora::testing
